# The catalogues of the programs' own texts. The texts are written in Russian
# in the code (tr(), QT_TR_NOOP, QCoreApplication::translate); each layer and
# each program has its English catalogue, translations/<folder>_en.ts, kept
# in the tree and built into its library as :/i18n/<folder>_en.qm, where
# Language::installProgramTexts finds every one that was linked in.
#
#   velmora_catalogue(<target> <folder>)
#
# The catalogue reads every source of <folder>, both platforms' halves
# included, so that a build for one platform never drops the other's texts.
# `cmake --build --preset ci --target update_translations` brings the .ts
# files up to date with the code; tst_catalogues fails while one lacks a
# translation.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(VELMORA_LUPDATE_OPTIONS -source-language ru_RU -target-language en_US -locations none -no-obsolete)

function(velmora_catalogue target folder)
    set(source_dir ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${source_dir}/*.cpp ${source_dir}/*.h ${source_dir}/*.ui)
    get_filename_component(name ${folder} NAME)
    set(ts ${PROJECT_SOURCE_DIR}/translations/${name}_en.ts)
    qt_add_translations(${target}
        TS_FILES ${ts}
        SOURCES ${sources}
        INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
        LUPDATE_OPTIONS ${VELMORA_LUPDATE_OPTIONS})
    # For tst_catalogues: the lupdate project written for this target, and its catalogue.
    set_property(GLOBAL APPEND PROPERTY VELMORA_CATALOGUES
        "${CMAKE_CURRENT_BINARY_DIR}/.lupdate/${target}_project.cmake|${ts}")
endfunction()
