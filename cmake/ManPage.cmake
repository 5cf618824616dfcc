# add_man_page(<target> <name> <summary>): the man page <name>.1, written
# from the built tool's --help texts and installed in share/man/man1. Not
# when cross-compiling (the tool cannot run on the build machine).
function(add_man_page target name summary)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${target}> -DNAME=${name} "-DSUMMARY=${summary}"
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/make_man_page.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/make_man_page.cmake
    COMMENT "Man page ${name}.1")
  add_custom_target(${name}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
