# Shared helpers for the project's targets.

set(HT_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)

# ht_library(NAME name [SOURCES ...] [DEPS ...])
# A library from the .cpp files of the calling folder (not its tests/ subfolder),
# with the project root on the include path so headers are included by full path,
# e.g. #include "platform/simengine/fixed_point.h".
function(ht_library)
  cmake_parse_arguments(HT "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT HT_SOURCES)
    file(GLOB HT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT HT_SOURCES)
    # A folder whose code is still headers only: keep the target so others can link it.
    set(HT_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${HT_NAME}_empty.cpp)
    file(WRITE ${HT_SOURCES} "// no sources yet\n")
  endif()
  add_library(${HT_NAME} STATIC ${HT_SOURCES})
  target_include_directories(${HT_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${HT_NAME} PRIVATE ${HT_WARNINGS})
  target_link_libraries(${HT_NAME} PUBLIC ${HT_DEPS})
endfunction()

# ht_tests(NAME name [SOURCES ...] [DEPS ...])
# A GoogleTest executable from the calling folder's tests/*.cpp, registered with ctest.
function(ht_tests)
  # REAL_TIME: each test runs services and clients that keep real-time pace with them, for
  # seconds to a minute, mostly waiting on the wall clock (they use a core or less: the
  # processes of one test together, measured). They run beside each other and the rest, each
  # on its own free ports and in a folder of its own, and start first (COST): without the times
  # of an earlier run ctest would start them last, behind a thousand short tests, and the
  # whole run would wait for them.
  cmake_parse_arguments(HT "REAL_TIME" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT HT_BUILD_TESTS)
    return()
  endif()
  if(NOT HT_SOURCES)
    file(GLOB HT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT HT_SOURCES)
    return()
  endif()
  add_executable(${HT_NAME} ${HT_SOURCES})
  target_include_directories(${HT_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  # GoogleTest's assertion macros are if/else statements; a bare `if (x) EXPECT_...` is fine.
  target_compile_options(${HT_NAME} PRIVATE ${HT_WARNINGS} -Wno-dangling-else)
  target_link_libraries(${HT_NAME} PRIVATE ${HT_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${HT_NAME} PRIVATE HT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(HT_REAL_TIME)
    gtest_discover_tests(${HT_NAME} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTIES COST 1000)
  else()
    gtest_discover_tests(${HT_NAME} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
endfunction()
