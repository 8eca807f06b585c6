# Include roots that give one target's headers a folder prefix without putting the repository root on
# anybody's include path.
#
# lumi_export_prefixed(<target> <prefix> <item>...)
#   Makes <build>/include-roots/<target>/<prefix>/<item> a symbolic link to the item (a header or a
#   folder, relative to the calling CMakeLists) and exports that root as the target's public include
#   folder, so "#include \"<prefix>/<item>\"" resolves only in targets that link <target>.
function(lumi_export_prefixed target prefix)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    file(MAKE_DIRECTORY ${root}/${prefix})
    foreach(item IN LISTS ARGN)
        get_filename_component(name ${item} NAME)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${item} ${root}/${prefix}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
