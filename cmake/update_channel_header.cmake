# cmake -DHOST=... -DPUBKEY_FILE=... -DTEMPLATE=... -DOUTPUT=... -P update_channel_header.cmake
# Writes the update channel's generated header from a minisign public-key file that exists only
# at build time (see pellucora_update_channel_from_key_file).
execute_process(COMMAND base64 -w 0 ${PUBKEY_FILE}
                OUTPUT_VARIABLE PELLUCORA_CHANNEL_PUBKEY RESULT_VARIABLE encoded)
if(NOT encoded EQUAL 0 OR PELLUCORA_CHANNEL_PUBKEY STREQUAL "")
  message(FATAL_ERROR "could not encode the public key ${PUBKEY_FILE}")
endif()
set(PELLUCORA_CHANNEL_HOST "${HOST}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
