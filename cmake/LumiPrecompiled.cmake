# Precompiled Qt headers (GCC builds). Most translation units start by parsing the same large Qt
# headers; each build tree parses them once per kind of target instead:
#  - libraries reuse lumi_pch_qtcore's (QtCore's most used headers, cmake/pch/QtCorePrecompiled.h),
#  - tests reuse lumi_test_pch's (tests/support/pch, added with the tests).
# GCC takes a precompiled header only where every macro it was made with is defined alike and the
# header does not look at a macro the target defines besides; elsewhere it reads the header's text,
# which only costs time (-Winvalid-pch names the reason). lumi_pch_qtcore is made with no definition
# but Qt's QT_NO_DEBUG outside Debug builds, so the Qt modules a library links do not matter.
# Generated moc collections skip it: many are empty, and the loading would be all they do.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_library(lumi_pch_qtcore STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/PrecompiledOwner.cpp)
    set_target_properties(lumi_pch_qtcore PROPERTIES AUTOMOC OFF)
    target_include_directories(lumi_pch_qtcore SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt5::Core,INTERFACE_INCLUDE_DIRECTORIES>)
    # Qt defines QT_NO_DEBUG for every target outside Debug builds, and its headers look at it.
    target_compile_definitions(lumi_pch_qtcore PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    target_precompile_headers(lumi_pch_qtcore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/QtCorePrecompiled.h)
endif()

# The generated moc collection of <target> compiles without the precompiled header.
function(lumi_skip_pch_for_mocs target)
    get_target_property(binary ${target} BINARY_DIR)
    set_source_files_properties(${binary}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(_lumi_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _lumi_targets_below(${sub} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether <target> compiles with Qt's headers: Qt is among the libraries it links or among the usage
# requirements they pass on. A library that reaches Qt only through another library's private
# (link-only) dependency sees no Qt header, so the precompiled one would only cost it time; GCC would
# also read the header's text there whenever the definitions differ, without Qt's include folders.
function(_lumi_compiles_with_qt target out)
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        if(NOT current OR current MATCHES "NOTFOUND$" OR current MATCHES "^\\$<" OR current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current MATCHES "^Qt5::")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(TARGET ${current})
            get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
            list(APPEND pending ${interface})
        endif()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# lumi_precompile_libraries()
#   Gives every C++ library of the build that compiles with Qt (static, shared, module and object libraries
#   without a precompiled header of their own) lumi_pch_qtcore's precompiled header. Call once, after
#   all folders.
function(lumi_precompile_libraries)
    if(NOT TARGET lumi_pch_qtcore)
        return()
    endif()
    _lumi_targets_below(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR target STREQUAL "lumi_pch_qtcore")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
        if(own OR reused OR disabled)
            continue()
        endif()
        # C sources would need a C precompiled header of their own.
        get_target_property(sources ${target} SOURCES)
        set(cxx FALSE)
        set(c FALSE)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.(cpp|cc|cxx)$")
                set(cxx TRUE)
            elseif(source MATCHES "\\.c$")
                set(c TRUE)
            endif()
        endforeach()
        if(NOT cxx OR c)
            continue()
        endif()
        _lumi_compiles_with_qt(${target} qt)
        if(NOT qt)
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM lumi_pch_qtcore)
        lumi_skip_pch_for_mocs(${target})
    endforeach()
endfunction()
