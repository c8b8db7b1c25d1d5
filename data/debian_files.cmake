# Run by cpack after installing into its staging folder, before the Debian
# package is made of it: adds what Debian asks of a package beyond a plain
# install. The CPACK_VESK_* variables come from data/install.cmake.
set(root "${CPACK_TEMPORARY_DIRECTORY}/usr")
if(NOT EXISTS "${root}/bin/vesk")
  message(FATAL_ERROR "no usr/bin/vesk under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
find_program(GZIP gzip REQUIRED)
find_program(STRIP strip REQUIRED)

# gzip -9n: no name or time stamp inside, so the same files give the same bytes.
function(compress from to)
  execute_process(COMMAND ${GZIP} -9nc "${from}" OUTPUT_FILE "${to}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${from} failed")
  endif()
endfunction()

# cpack's strip leaves the compiler's notes, which the package does not need.
execute_process(COMMAND ${STRIP} --remove-section=.comment --remove-section=.note "${root}/bin/vesk"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strip usr/bin/vesk failed")
endif()

set(doc "${root}/${CPACK_VESK_DOCDIR}")
file(COPY_FILE "${CPACK_VESK_SOURCE_DIR}/data/copyright" "${doc}/copyright")
compress("${CPACK_VESK_SOURCE_DIR}/data/changelog" "${doc}/changelog.Debian.gz")
# Its text is the same as LICENSE's, which the copyright file now carries.
file(REMOVE "${doc}/LICENSE")

file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_VESK_SOURCE_DIR}/data/lintian-overrides" "${root}/share/lintian/overrides/vesk")

file(GLOB pages "${root}/${CPACK_VESK_MANDIR}/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    compress("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endif()
endforeach()
