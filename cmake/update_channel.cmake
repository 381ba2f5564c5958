# pellucora_update_channel(<target> <host> <pubkey>)
# Compiles the update channel (the update host and the public key that release
# packages must be signed with) into <target>. The product's channel lives in
# pellucora_settings; a test build gives its own executable another channel:
# the object compiled into an executable defines both functions, so the linker
# never takes the settings library's copy.
function(pellucora_update_channel target host pubkey)
  set(PELLUCORA_CHANNEL_HOST "${host}")
  set(PELLUCORA_CHANNEL_PUBKEY "${pubkey}")
  set(out_dir ${CMAKE_BINARY_DIR}/generated/update_channel/${target})
  configure_file(${PROJECT_SOURCE_DIR}/src/settings/update_channel_values.h.in
                 ${out_dir}/update_channel_values.h @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/settings/update_channel.cpp)
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
