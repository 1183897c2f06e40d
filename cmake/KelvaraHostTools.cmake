# kelvara_host_program(<name>)
# The program <name> of cmake/hosttools for the machine that builds. In a
# native build it is the project's own target, made where its folder says;
# in a cross build it comes from a build of cmake/hosttools for the build
# machine (once, shared by every program of it), and <name> is an imported
# target that depends on that build, so that $<TARGET_FILE:name> and
# target dependencies work alike in both.
include(ExternalProject)

function(kelvara_host_program name)
    if(NOT TARGET kelvara_host_tools)
        set(dir ${PROJECT_BINARY_DIR}/hosttools)
        ExternalProject_Add(kelvara_host_tools
            SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/hosttools
            BINARY_DIR ${dir}
            CMAKE_GENERATOR Ninja
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
            # The host compiler and libraries, whatever the environment
            # of the cross build says.
            CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:STRING=
            BUILD_ALWAYS ON
            INSTALL_COMMAND ""
            BUILD_BYPRODUCTS ${dir}/kelvara_placeholders ${dir}/kelvara_fakeprogram
                ${dir}/kelvara_nopidfd)
    endif()
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES
        IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/hosttools/${name})
    add_dependencies(${name} kelvara_host_tools)
endfunction()
