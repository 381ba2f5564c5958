/*
 * Holds every text the tool writes, as constexpr views. Each "{}" is a slot that text::fill
 * replaces with the given values in order, so the number of slots must match the values each
 * caller passes.
 */
#pragma once

#include <string_view>

#include "base/text.h"

// Every text pellucora-release writes, kept in one place. Verification failures use the
// updater's own messages, which come from the updater's functions.
namespace pellucora::release::text {

inline constexpr std::string_view kProgram = "pellucora-release";

inline constexpr std::string_view kUsage =
    "usage: pellucora-release keygen [--no-password] -p KEY.pub -s KEY.sec\n"
    "       pellucora-release sign -s KEY.sec FILE [--version V] [--legacy]\n"
    "       pellucora-release manifest --version V --notes TEXT --url PLATFORM=URL=FILE\n"
    "                                  [--url ...] [-o latest.json]\n"
    "       pellucora-release verify -p KEY.pub FILE [--version V]\n"
    "       pellucora-release verify-manifest -p KEY.pub latest.json --dir DIR\n"
    "A password is asked on the terminal, or read as the first line of standard input when\n"
    "that is not a terminal.\n";

// Command line
inline constexpr std::string_view kNoCommand = "no command given";
inline constexpr std::string_view kUnknownCommand = "unknown command `{}`";
// The option, then the command.
inline constexpr std::string_view kUnknownOption = "unknown option `{}` for {}";
inline constexpr std::string_view kOptionNeedsValue = "option `{}` needs a value";
inline constexpr std::string_view kOptionTwice = "option `{}` given more than once";
// The command, then the option.
inline constexpr std::string_view kMissingOption = "{} needs option `{}`";
inline constexpr std::string_view kMissingArgument = "{} needs {}";
inline constexpr std::string_view kUnexpectedArgument = "unexpected argument `{}`";

// Files
inline constexpr std::string_view kCannotRead = "cannot read `{}`: {}";
// The path, then the reason.
inline constexpr std::string_view kCannotWrite = "cannot write `{}`: {}";
inline constexpr std::string_view kAlreadyExists = "`{}` already exists; it is not overwritten";
// run_keygen returns this when both paths resolve to the same file.
inline constexpr std::string_view kSameKeyFile = "the public and the secret key need two files";

// Passwords
inline constexpr std::string_view kPasswordPrompt = "Password: ";
inline constexpr std::string_view kPasswordAgainPrompt = "Password (again): ";
inline constexpr std::string_view kPasswordsDiffer = "the two passwords differ";
inline constexpr std::string_view kNoPasswordOnInput = "no password on standard input";
inline constexpr std::string_view kEmptyPassword =
    "the password is empty; use --no-password for a key without one";
// The slot takes the byte limit.
inline constexpr std::string_view kPasswordTooLong = "the password is longer than {} bytes";
inline constexpr std::string_view kTerminalUnusable = "cannot read a password from the terminal: {}";

// Secret keys
inline constexpr std::string_view kNotASecretKey = "`{}` is not a minisign secret key: {}";
inline constexpr std::string_view kKeyLineCount = "expected a comment line and one base64 line";
inline constexpr std::string_view kKeyComment = "the first line is not an untrusted comment";
inline constexpr std::string_view kKeyBase64 = "the key line is not valid base64";
inline constexpr std::string_view kKeyLength = "the key record has the wrong length";
inline constexpr std::string_view kKeyAlgorithm = "the signature algorithm is not Ed";
inline constexpr std::string_view kKeyKdf = "the key derivation is neither scrypt nor none";
inline constexpr std::string_view kKeyChecksumAlgorithm = "the checksum algorithm is not B2";
inline constexpr std::string_view kKeyChecksum = "the checksum does not match";
inline constexpr std::string_view kKeyInconsistent =
    "the secret key does not match its public half";
// Also returned when no password is given for an encrypted key, and when an encrypted key's
// checksum does not match.
inline constexpr std::string_view kWrongPassword = "wrong password for the secret key `{}`";
// apply_password returns this when scrypt fails, whether a key is being written or unlocked.
inline constexpr std::string_view kKeyDerivationFailed =
    "the key derivation failed (out of memory?)";

// Signing
inline constexpr std::string_view kFileNameBreaksComment =
    "the file name `{}` holds a tab or a line break, which the trusted comment cannot carry";
inline constexpr std::string_view kLineBreakInComment =
    "the trusted comment may not contain a line break";

// Manifest
inline constexpr std::string_view kBadUrlArgument =
    "`--url {}` is not PLATFORM=URL=FILE";
// The slot takes the rejected platform key.
inline constexpr std::string_view kUnknownPlatformKey =
    "the updater never looks up the platform key `{}`; a key is <target>-<arch> or "
    "<target>-<arch>-<installer>";
inline constexpr std::string_view kDuplicatePlatformKey = "the platform key `{}` is given twice";
inline constexpr std::string_view kNotHttpUrl = "`{}` is not an absolute http or https URL";
inline constexpr std::string_view kBadSignatureFile = "`{}` is not a minisign signature: {}";
// The signature path, then the message from check_signed_version.
inline constexpr std::string_view kSignedForOtherVersion = "`{}`: {}";
inline constexpr std::string_view kNotesNotUtf8 = "the notes are not valid UTF-8";
inline constexpr std::string_view kNoFileName = "the URL `{}` does not end in a file name";
// The path, then the parser's message.
inline constexpr std::string_view kNotJson = "`{}` is not JSON: {}";
// The path, then the manifest reader's message.
inline constexpr std::string_view kNotAManifest = "`{}` is not a release manifest: {}";
// The number that failed, then the total.
inline constexpr std::string_view kEntriesFailed = "{} of {} manifest entries failed verification";

// Key file comments (the untrusted first lines)
inline constexpr std::string_view kPublicKeyComment = "pellucora-release public key {}";
// secret_key_file picks this or kSecretKeyComment depending on whether a password was given. The
// public key comment above takes the id from key_id_text.
inline constexpr std::string_view kEncryptedSecretKeyComment =
    "pellucora-release encrypted secret key";
inline constexpr std::string_view kSecretKeyComment = "pellucora-release secret key";
inline constexpr std::string_view kSignatureComment = "signature from pellucora-release secret key";

// Success lines
inline constexpr std::string_view kKeyIdLine = "key id {}";
inline constexpr std::string_view kWroteLine = "wrote {}";
// Filled with the base64 of the whole public key file, comment line included.
inline constexpr std::string_view kPubkeySettingLine = "PELLUCORA_UPDATER_PUBKEY={}";
// The file, then its trusted comment.
inline constexpr std::string_view kVerifiedLine = "{}: verified; trusted comment: {}";
inline constexpr std::string_view kEntryVerifiedLine = "{}: verified {}";
inline constexpr std::string_view kEntryFailedLine = "{}: FAILED {}";
inline constexpr std::string_view kSingleEntryName = "(every platform)";

using pellucora::fill;

}  // namespace pellucora::release::text
