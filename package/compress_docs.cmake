# Run by CPack after the install rules have filled its staging directory and
# before the package is made: manual pages and the changelog compressed as
# Debian's policy has them (gzip -9n: no name, no time stamp), whatever
# install() rule put them there.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/man/*")
file(GLOB_RECURSE changelogs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/*/changelog")
foreach(file IN LISTS pages changelogs)
  if(NOT file MATCHES "\\.gz$" AND NOT IS_SYMLINK "${file}")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip -9n ${file} failed")
    endif()
  endif()
endforeach()
