# The install-tree test: cmake --install into a temporary prefix, then a host
# project built against it with find_package and with pkg-config.
string(REPLACE ";" " " install_test_flags "${SPORTDEVICE_SANITIZER_FLAGS}")
add_test(NAME install_tree_host_builds
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${PROJECT_BINARY_DIR}/install-tree-test
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/packaging/install-test
    -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -DPACKET=${PROJECT_SOURCE_DIR}/tools/rallimo/test/court3.bin
    -DC_COMPILER=${CMAKE_C_COMPILER}
    "-DC_FLAGS=${install_test_flags}"
    -P ${PROJECT_SOURCE_DIR}/packaging/install-test/check_install_tree.cmake)
set_tests_properties(install_tree_host_builds PROPERTIES TIMEOUT 120)
