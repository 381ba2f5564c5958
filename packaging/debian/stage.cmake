# CPack pre-build script: turns the staged install into what the Debian package carries.
# The executable is marked as installed from a .deb (so the updater looks up the
# linux-<arch>-deb release first); the copyright file and the changelog go where Debian
# policy puts them, and documentation is compressed as it asks (gzip -9n).
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

function(gzip_in_place file)
  run(gzip -9nf "${file}")
endfunction()

run("${CPACK_PELLUCORA_BUNDLE_MARKER}" "${usr}/bin/pellucora-core" deb)

file(COPY "${CPACK_PELLUCORA_DEBIAN_DIR}/copyright" "${CPACK_PELLUCORA_DEBIAN_DIR}/changelog"
     DESTINATION "${doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place("${doc}/changelog")

file(GLOB_RECURSE manual_pages "${usr}/share/man/*")
foreach(page IN LISTS manual_pages)
  if(NOT page MATCHES "\\.gz$")
    gzip_in_place("${page}")
  endif()
endforeach()
