# Precompiled Qt headers (GCC builds). Most translation units start by parsing the same large Qt
# headers; each build tree parses them once per kind of target instead:
#  - libraries reuse lumi_pch_qtcore's (QtCore's most used headers, cmake/pch/QtCorePrecompiled.h),
#  - tests reuse lumi_test_pch's (tests/support/pch, added with the tests).
# GCC takes a precompiled header only where every macro it was made with is defined alike and the
# header does not look at a macro the target defines besides; elsewhere it reads the header's text,
# which only costs time (-Winvalid-pch names the reason). lumi_pch_qtcore is made without any
# definition, so the Qt modules a library links do not matter.
# Generated moc collections skip it: many are empty, and the loading would be all they do.

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_library(lumi_pch_qtcore STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/PrecompiledOwner.cpp)
    set_target_properties(lumi_pch_qtcore PROPERTIES AUTOMOC OFF)
    target_include_directories(lumi_pch_qtcore SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt5::Core,INTERFACE_INCLUDE_DIRECTORIES>)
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

# Whether <target> links Qt, directly or through the libraries it links: the precompiled QtCore
# headers make each translation unit refer to Qt's version tag, which only a program linking Qt has.
function(_lumi_links_qt target out)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current MATCHES "^Qt5::")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(direct ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS direct interface)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link AND NOT link MATCHES "NOTFOUND$" AND NOT link MATCHES "^\\$<")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# lumi_precompile_libraries()
#   Gives every C++ library of the build that links Qt (static, shared, module and object libraries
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
        _lumi_links_qt(${target} qt)
        if(NOT qt)
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM lumi_pch_qtcore)
        lumi_skip_pch_for_mocs(${target})
    endforeach()
endfunction()
