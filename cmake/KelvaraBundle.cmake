# kelvara_write_qrc(<file.qrc> [BASE <folder> FILES <file>...]
#                   [ALIASED <name> <file> ...])
# Writes a resource list (only when its content changes): each of FILES
# under its path relative to BASE, each ALIASED file under its name, all at
# the resource root.
function(kelvara_write_qrc qrc)
    cmake_parse_arguments(Q "" "BASE" "FILES;ALIASED" ${ARGN})
    set(entries "")
    foreach(f IN LISTS Q_FILES)
        file(RELATIVE_PATH alias ${Q_BASE} ${f})
        list(APPEND Q_ALIASED ${alias} ${f})
    endforeach()
    while(Q_ALIASED)
        list(POP_FRONT Q_ALIASED alias f)
        string(APPEND entries "        <file alias=\"${alias}\">${f}</file>\n")
    endwhile()
    file(CONFIGURE OUTPUT ${qrc} CONTENT
"<RCC>
    <qresource prefix=\"/\">
${entries}    </qresource>
</RCC>
" @ONLY)
endfunction()

# kelvara_add_bundle(<target> OUTPUT <file.rcc>
#                    {DIR <folder> | FILES <file>... BASE <folder>}
#                    [DEPENDS <file or target>...])
#
# Builds a resource bundle as the panel registers it at start-up: a binary
# resource file made by "rcc -binary", mounted at the resource root. With DIR
# every file of the folder but CMakeLists.txt goes in under its path inside
# the folder; with FILES each file goes in under its path relative to BASE.
# The bundle is rebuilt whenever one of its files changes.
function(kelvara_add_bundle target)
    cmake_parse_arguments(B "" "OUTPUT;DIR;BASE" "FILES;DEPENDS" ${ARGN})
    if(B_DIR)
        file(GLOB_RECURSE B_FILES CONFIGURE_DEPENDS ${B_DIR}/*)
        list(FILTER B_FILES EXCLUDE REGEX "/CMakeLists\\.txt$")
        set(B_BASE ${B_DIR})
    endif()
    list(SORT B_FILES)
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}.qrc)
    kelvara_write_qrc(${qrc} BASE ${B_BASE} FILES ${B_FILES})
    get_filename_component(outdir ${B_OUTPUT} DIRECTORY)
    add_custom_command(OUTPUT ${B_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
        COMMAND Qt5::rcc -binary ${qrc} -o ${B_OUTPUT}
        DEPENDS ${qrc} ${B_FILES} ${B_DEPENDS}
        COMMENT "Bundling ${B_OUTPUT}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${B_OUTPUT})
endfunction()
