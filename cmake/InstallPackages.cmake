# Installation: the three libraries with their SONAME links, the public
# headers, CMake package files (find_package(Quellon|Kelbry|Rallimo), targets
# Quellon::quellon, Kelbry::kelbry, Rallimo::rallimo), pkg-config files and the
# opt-in udev rule. The tools install themselves from tools/.
#
# The package files are written here rather than through install(EXPORT):
# each library is a self-contained shared object whose only interface is its
# header, so an imported target needs nothing but the file and the include
# directory.

set(SPORTDEVICE_PACKAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake.in)
set(SPORTDEVICE_PKGCONFIG_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/package.pc.in)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

include(CMakePackageConfigHelpers)

# install_library_package(<Package> <target> <header> <description>)
function(install_library_package package target header description)
  install(TARGETS ${target}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_target_property(soversion ${target} SOVERSION)
  set(PACKAGE_NAME ${package})
  set(PACKAGE_TARGET ${target})
  set(PACKAGE_LIBRARY_FILE
      ${CMAKE_SHARED_LIBRARY_PREFIX}${target}${CMAKE_SHARED_LIBRARY_SUFFIX}.${soversion})
  set(PACKAGE_SONAME ${CMAKE_SHARED_LIBRARY_PREFIX}${target}${CMAKE_SHARED_LIBRARY_SUFFIX}.${soversion})
  set(PACKAGE_HEADER ${header})
  set(PACKAGE_DESCRIPTION "${description}")
  set(PACKAGE_VERSION ${PROJECT_VERSION})
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
  configure_package_config_file(${SPORTDEVICE_PACKAGE_TEMPLATE}
    ${CMAKE_CURRENT_BINARY_DIR}/packages/${package}Config.cmake
    INSTALL_DESTINATION ${config_dir}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/packages/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packages/${package}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/packages/${package}ConfigVersion.cmake
          DESTINATION ${config_dir})
  # The .pc file finds the prefix from its own place, so the tree can move.
  file(RELATIVE_PATH PACKAGE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  configure_file(${SPORTDEVICE_PKGCONFIG_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/packages/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packages/${target}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

install_library_package(Quellon quellon quellon.h "Host interface to the Doppler radar launch monitor")
install_library_package(Kelbry kelbry kelbry.h "Legacy single-port interface to the radar launch monitor")
install_library_package(Rallimo rallimo rallimo.h "Tennis score packet decoder")

# The English language pack of the tennis decoder sits next to librallimo.so.
if(TARGET parlora)
  install(TARGETS parlora LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# Opt-in: installed as documentation, copied to /etc/udev/rules.d by the administrator.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/udev/60-quellon-radar.rules
              ${PROJECT_SOURCE_DIR}/packaging/udev/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/sportdevice/udev)

# Documentation, the example hosts, sample packets and a shot recording to replay.
set(SPORTDEVICE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/sportdevice)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${SPORTDEVICE_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${SPORTDEVICE_DOC_DIR} FILES_MATCHING PATTERN "*.md")
install(FILES ${PROJECT_SOURCE_DIR}/src/quellon/examples/c_host.c ${PROJECT_SOURCE_DIR}/src/kelbry/examples/kelbry_host.c
              ${PROJECT_SOURCE_DIR}/src/rallimo/examples/two_courts.c
        DESTINATION ${SPORTDEVICE_DOC_DIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/tools/rallimo/test/court3.bin ${PROJECT_SOURCE_DIR}/tools/rallimo/test/two_courts.hex
              ${PROJECT_SOURCE_DIR}/docs/samples/practice.jsonl
        DESTINATION ${SPORTDEVICE_DOC_DIR}/samples)

if(SPORTDEVICE_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/InstallTreeTest.cmake)
endif()
