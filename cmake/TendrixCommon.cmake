# Settings every target of the project shares, carried by one INTERFACE target.
add_library(tendrix_common INTERFACE)
target_compile_features(tendrix_common INTERFACE cxx_std_20)
target_compile_definitions(tendrix_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_FOREACH
  TENDRIX_VERSION="${PROJECT_VERSION}")
target_compile_options(tendrix_common INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wnon-virtual-dtor -Woverloaded-virtual)

# Precompiled Qt headers. A precompiled header is only valid for targets with
# the same definitions, so there is one per kind of target: model libraries
# (Qt Core and Sql), widget libraries, and tests.
set(TENDRIX_PCH_CORE <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QVariant> <QtCore/QObject>
  <QtCore/QFile> <QtCore/QDir> <QtCore/QFileInfo> <QtCore/QDebug>
  <QtSql/QSqlDatabase> <QtSql/QSqlQuery> <memory> <vector> <functional>
  <stdexcept> <optional>)
set(TENDRIX_PCH_WIDGETS ${TENDRIX_PCH_CORE} <QtWidgets/QWidget> <QtWidgets/QDialog>
  <QtWidgets/QLabel> <QtWidgets/QPushButton> <QtWidgets/QLayout>)
set(TENDRIX_QT_CORE Qt6::Core Qt6::Sql)
set(TENDRIX_QT_WIDGETS Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets Qt6::Svg Qt6::SvgWidgets Qt6::PrintSupport)

# Qt Test without its per-folder QT_TESTCASE_* definitions, which would make
# the tests' precompiled header unusable in every folder but one.
add_library(tendrix_qttest INTERFACE)
target_include_directories(tendrix_qttest INTERFACE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(tendrix_qttest INTERFACE $<TARGET_FILE:Qt6::Test> ${TENDRIX_QT_WIDGETS})
target_compile_definitions(tendrix_qttest INTERFACE QT_TESTLIB_LIB)

add_library(tendrix_pch_core STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_link_libraries(tendrix_pch_core PUBLIC tendrix_common ${TENDRIX_QT_CORE})
target_precompile_headers(tendrix_pch_core PRIVATE ${TENDRIX_PCH_CORE})

add_library(tendrix_pch_widgets STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_link_libraries(tendrix_pch_widgets PUBLIC tendrix_common ${TENDRIX_QT_WIDGETS})
target_precompile_headers(tendrix_pch_widgets PRIVATE ${TENDRIX_PCH_WIDGETS})

add_library(tendrix_pch_test STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_link_libraries(tendrix_pch_test PUBLIC tendrix_common ${TENDRIX_QT_WIDGETS} tendrix_qttest GTest::gtest)
target_precompile_headers(tendrix_pch_test PRIVATE ${TENDRIX_PCH_WIDGETS} <QtTest/QSignalSpy> <gtest/gtest.h>)

# tendrix_add_library(name [WIDGETS] DEPENDS dep...)
# One static library per folder: every .cpp/.h/.ui/.qrc of the calling folder
# (not its subfolders, which are targets of their own). Model libraries link
# Qt Core and Sql only; WIDGETS libraries also the GUI modules.
function(tendrix_add_library name)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC tendrix_common ${TENDRIX_QT_WIDGETS} ${ARG_DEPENDS})
    target_precompile_headers(${name} REUSE_FROM tendrix_pch_widgets)
  else()
    target_link_libraries(${name} PUBLIC tendrix_common ${TENDRIX_QT_CORE} ${ARG_DEPENDS})
    target_precompile_headers(${name} REUSE_FROM tendrix_pch_core)
  endif()
endfunction()

# tendrix_add_test(name SOURCES... DEPENDS dep...)
# A GoogleTest program run headless by ctest with a fixed locale.
function(tendrix_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  # While several people work in one tree, a test whose files are still being
  # written can be left out of a developer's build (never in a clean build).
  if(DEFINED ENV{TENDRIX_DEV_TOLERANT})
    foreach(src ${ARG_SOURCES})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
        message(WARNING "${name} left out: ${src} is missing")
        return()
      endif()
    endforeach()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tendrix_test_support ${ARG_DEPENDS}
    tendrix_common ${TENDRIX_QT_WIDGETS} tendrix_qttest GTest::gtest)
  target_precompile_headers(${name} REUSE_FROM tendrix_pch_test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;TENDRIX_SHARE=${TENDRIX_SHARE_DIR};TENDRIX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;TENDRIX_BIN=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 600)
endfunction()

# tendrix_add_server_variant(name): test `name` once more with the libraries
# on the PostgreSQL test server that ./test starts (TENDRIX_PG_* in the
# environment); without one its tests say why they are skipped.
function(tendrix_add_server_variant name)
  if(NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}_pg COMMAND ${name})
  set_tests_properties(${name}_pg PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;TENDRIX_SHARE=${TENDRIX_SHARE_DIR};TENDRIX_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;TENDRIX_BIN=${CMAKE_BINARY_DIR}/bin;TENDRIX_TEST_ENGINE=postgresql"
    # ctest lists the variant as skipped when there is no server (the reasons PgTest::Missing gives).
    SKIP_REGULAR_EXPRESSION "no test server: |QPSQL driver is not installed"
    TIMEOUT 900)
endfunction()

# tendrix_add_fuzzer(name SOURCE file CORPUS dir DEPENDS dep...)
# The fuzz entry point LLVMFuzzerTestOneInput is built twice: as a libFuzzer
# program when clang builds with -DTENDRIX_FUZZ=ON, and always as a replay
# program that ctest runs over the committed corpus.
option(TENDRIX_FUZZ "Build libFuzzer targets (clang only)" OFF)
function(tendrix_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "DEPENDS" ${ARGN})
  add_executable(${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
  target_link_libraries(${name}_replay PRIVATE tendrix_common ${ARG_DEPENDS})
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name}_corpus COMMAND ${name}_replay ${ARG_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
  if(TENDRIX_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${ARG_SOURCE})
    target_link_libraries(${name} PRIVATE tendrix_common ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  endif()
endfunction()
