# Unit tests live beside their code as *_test.cpp. Every folder that holds
# some becomes one test executable named after the folder, so adding a test
# file never needs a CMake edit.
function(hourlark_add_folder_tests root prefix)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${root}/*_test.cpp")
  set(dirs "")
  foreach(t IN LISTS tests)
    get_filename_component(d "${t}" DIRECTORY)
    list(APPEND dirs "${d}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  get_property(covered GLOBAL PROPERTY HOURLARK_TEST_DIRS)
  foreach(d IN LISTS dirs)
    # A folder that an earlier call made a test program already keeps it.
    if(d IN_LIST covered)
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY HOURLARK_TEST_DIRS "${d}")
    file(RELATIVE_PATH rel "${root}" "${d}")
    string(REPLACE "/" "_" name "${prefix}_${rel}")
    string(REGEX REPLACE "_$" "" name "${name}")
    file(GLOB srcs CONFIGURE_DEPENDS "${d}/*_test.cpp")
    add_executable(${name}_test ${srcs})
    # Test files of one folder share helper names in their anonymous
    # namespaces: compiled one by one even in a unity build.
    set_target_properties(${name}_test PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${name}_test PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${prefix}" ENVIRONMENT "HOURLARK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()

# Every .cpp below root that is not a test, a benchmark or a fuzz target.
function(hourlark_sources out root)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${root}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "(_test|_bench|_fuzz)\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# Every folder below root with *_test.cpp files that no call above claimed
# becomes a test program too, linked to LIBS, once the calling CMakeLists.txt
# has been read to its end: a new folder's tests are never silently ignored.
function(hourlark_add_remaining_tests root prefix)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY \"${CMAKE_CURRENT_SOURCE_DIR}\"
      CALL hourlark_add_folder_tests \"${root}\" \"${prefix}\" ${ARGN})")
endfunction()
