# Installs the build tree into a fresh directory and builds the host programs
# against it, once through find_package and once through pkg-config, then
# runs them. Variables: BUILD_DIR, WORK_DIR, SOURCE_DIR, LIBDIR, C_COMPILER, C_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f ${LIBDIR}/libquellon.so ${LIBDIR}/libquellon.so.1 ${LIBDIR}/libkelbry.so.1 ${LIBDIR}/librallimo.so.1
          ${LIBDIR}/libParlora.so
          include/quellon.h include/sportdevice/radar_records.h bin/quellon bin/rallimo
          ${LIBDIR}/cmake/Quellon/QuellonConfig.cmake ${LIBDIR}/pkgconfig/rallimo.pc
          share/sportdevice/udev/60-quellon-radar.rules
          share/man/man1/quellon.1 share/man/man1/radarsim.1 share/man/man1/rallimo.1
          share/doc/sportdevice/README.md share/doc/sportdevice/tools.md
          share/doc/sportdevice/examples/c_host.c share/doc/sportdevice/samples/two_courts.hex
          share/doc/sportdevice/samples/practice.jsonl)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# find_package
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/host -G Ninja -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
foreach(p host_quellon host_kelbry host_rallimo)
  run(${WORK_DIR}/host/${p})
  message(STATUS "find_package: ${last_output}")
endforeach()

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
separate_arguments(flags UNIX_COMMAND "${C_FLAGS}")
foreach(lib quellon kelbry rallimo)
  run(pkg-config --cflags --libs ${lib})
  separate_arguments(pc_flags UNIX_COMMAND "${last_output}")
  run(${C_COMPILER} ${flags} ${SOURCE_DIR}/host_${lib}.c ${pc_flags} -o ${WORK_DIR}/pc_${lib})
  run(${WORK_DIR}/pc_${lib})
  message(STATUS "pkg-config: ${last_output}")
endforeach()

# The installed tools find the installed libraries by themselves.
unset(ENV{LD_LIBRARY_PATH})
run(${prefix}/bin/quellon --help)
run(${prefix}/bin/radarsim --version)
run(${prefix}/bin/rallimo ${prefix}/share/doc/sportdevice/samples/two_courts.hex)
run(${prefix}/bin/rallimo --json ${PACKET})
message(STATUS "installed rallimo: ${last_output}")
