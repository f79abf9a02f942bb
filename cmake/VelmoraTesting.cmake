# velmora_test(<name> <targets to link>...): the QtTest suite <name>.cpp of
# the current directory, labelled `unit`, built by velmora_unit_tests (what
# the sanitizer tree builds). Every suite runs headless, in a C.UTF-8 locale
# unless it sets one itself, and in Russian (LANGUAGE, which Qt reads
# before the locale): tests compare messages in the language the texts are
# written in, and set another where that is what they test.
find_package(Qt6 REQUIRED COMPONENTS Test)

add_custom_target(velmora_unit_tests)

function(velmora_test name)
    qt_add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Test velmora_warnings)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    add_dependencies(velmora_unit_tests ${name})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/runtime)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS unit
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANGUAGE=ru;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime"
        TIMEOUT 300)
endfunction()
