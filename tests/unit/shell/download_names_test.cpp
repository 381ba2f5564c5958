#include "shell/download_names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace pellucora::shell {
namespace {

struct NameCase {
  const char* name;
  std::string suggested;
  std::string saved;
};

class SafeDownloadName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeDownloadName, IsMadeSafe) {
  EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeDownloadName,
    ::testing::Values(
        NameCase{"PlainNameStays", "invoice-42.csv", "invoice-42.csv"},
        NameCase{"UnicodeStays", "Rechnung März.pdf", "Rechnung März.pdf"},
        NameCase{"SlashesCannotLeaveTheFolder", "../../.bashrc", "_.._.bashrc"},
        NameCase{"BackslashesToo", "..\\evil.exe", "_evil.exe"},
        NameCase{"LeadingDotsAndSpacesGo", " . .hidden", "hidden"},
        NameCase{"ControlCharactersGo", std::string("a\nb\tc\x7f\x01.txt"), "abc.txt"},
        NameCase{"InvalidUtf8IsReplaced", "bad\xff.txt", "bad\xEF\xBF\xBD.txt"},
        NameCase{"NothingLeftGivesDownload", "...", "download"},
        NameCase{"EmptyGivesDownload", "", "download"},
        NameCase{"OnlyControlCharactersGiveDownload", "\n\r", "download"}),
    testing_support::CaseName());

TEST(SafeDownloadName, LongNameIsCutOnACharacterBoundaryKeepingItsExtension) {
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "é";  // two bytes each
  std::string saved = safe_download_name(stem + ".csv");
  EXPECT_LE(saved.size(), max_download_name_bytes);
  EXPECT_TRUE(saved.ends_with("é.csv")) << saved;
  EXPECT_EQ(saved.size(), 4 + 2 * ((max_download_name_bytes - 4) / 2));
}

struct NumberCase {
  const char* name;
  std::string file;
  int n;
  std::string numbered;
};

class NumberedDownloadName : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberedDownloadName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_download_name(GetParam().file, GetParam().n), GetParam().numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberedDownloadName,
    ::testing::Values(NumberCase{"ZeroIsTheNameItself", "invoice-42.csv", 0, "invoice-42.csv"},
                      NumberCase{"First", "invoice-42.csv", 1, "invoice-42 (1).csv"},
                      NumberCase{"Second", "invoice-42.csv", 2, "invoice-42 (2).csv"},
                      NumberCase{"NoExtension", "README", 3, "README (3)"},
                      NumberCase{"LastDotOnly", "report.v2.pdf", 1, "report.v2 (1).pdf"},
                      NumberCase{"CompressedTarball", "data.tar.gz", 1, "data (1).tar.gz"},
                      NumberCase{"TarAloneIsAnExtension", "tar.gz", 1, "tar (1).gz"}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora::shell
