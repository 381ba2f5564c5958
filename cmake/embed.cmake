# pellucora_embed(<target> <symbol> <file> [BROTLI])
# Compiles <file> into <target> as `extern const std::string_view <symbol>;`
# (declared in generated/resources/<symbol>.h). With BROTLI the bytes are
# compressed at build time with the brotli command-line tool.
find_program(PELLUCORA_BROTLI brotli)

function(pellucora_embed target symbol file)
  cmake_parse_arguments(EMBED "BROTLI" "" "" ${ARGN})
  set(out_dir ${CMAKE_BINARY_DIR}/generated/resources)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set(payload ${source})
  if(EMBED_BROTLI)
    if(NOT PELLUCORA_BROTLI)
      message(FATAL_ERROR "the brotli command-line tool is needed to embed ${file}")
    endif()
    set(payload ${out_dir}/${symbol}.br)
    add_custom_command(OUTPUT ${payload}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${PELLUCORA_BROTLI} --best --force --no-copy-stat -o ${payload} ${source}
      DEPENDS ${source} VERBATIM)
  endif()
  add_custom_command(OUTPUT ${out_dir}/${symbol}.cpp ${out_dir}/${symbol}.h
    COMMAND ${CMAKE_COMMAND} -DINPUT=${payload} -DSYMBOL=${symbol} -DOUT_DIR=${out_dir}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${payload} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake VERBATIM)
  # The header is listed too, so that it exists before any source of the
  # target that includes it is compiled.
  target_sources(${target} PRIVATE ${out_dir}/${symbol}.cpp ${out_dir}/${symbol}.h)
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()
