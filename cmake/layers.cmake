# cmake/layers.cmake
#
# Layers. Every folder of the tree is a target that names the targets it may include (its
# DEPS); the DEPS lists are the map of the layers. A target's include path is a folder made for
# it in the build tree (layers/<target>/) that holds links to its own headers and to the headers
# the targets in the closure of its DEPS expose, spelled from the top of the tree
# ("platform/win32/kernel/kernel.h"); nothing else of the tree is reachable. Headers private to
# a folder live in an internal/ subfolder and are never exposed. The map is also written to
# layers/map.json, which the layering check (scripts/check_layers.py, a test) reads: it fails
# on an #include that names a header of a target outside the folder's DEPS, a header its owner
# does not publish, or another folder's internal/ header, and on a layer that reaches a folder
# kept apart from its own (glimmora_layers_apart).
set(GLIMMORA_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# glimmora_layer(<target> FOLDER <folder> [DEPS ...] [LINKS ...] [PUBLIC_HEADERS ...] [OWNS ...]
#                [TESTS <folder>] [ONLY_FOR <folder>...])
# Declares <target> as the layer of <folder> (relative to the top of the tree). DEPS may name
# outside libraries too (PNG::PNG); only our own targets are edges of the map.
# PUBLIC_HEADERS (relative to the folder) are the headers other folders may include; without
# it every header outside internal/ is public. A folder with an umbrella header publishes only
# the umbrella; its other headers are the umbrella's parts, on dependents' include paths
# because the umbrella includes them, but never named by them.
# LINKS are targets linked without being included: never on the include path, but edges of
# the map for the folders kept apart (glimmora_layers_apart).
# OWNS (relative to the folder) gives a second target of a folder its own headers, as the
# storage engine's exported interface (storage/kdstg.h) is a target apart from the engine.
# TESTS names the folder a test, fuzz or bench folder tests: it may include all that folder's
# headers, internal ones too.
# ONLY_FOR limits the folders that may name <target> in their DEPS to those under the given
# folders (the display is for the platform's layers and tests, never for product code).
function(glimmora_layer name)
    cmake_parse_arguments(ARG "" "FOLDER;TESTS" "DEPS;LINKS;PUBLIC_HEADERS;OWNS;ONLY_FOR" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY GLIMMORA_LAYERS ${name})
    set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_FOLDER "${ARG_FOLDER}")
    set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_DEPS "${ARG_DEPS}")
    set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_LINKS "${ARG_LINKS}")
    set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_TESTS "${ARG_TESTS}")
    set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_ONLY_FOR "${ARG_ONLY_FOR}")
    foreach(kind PUBLIC_HEADERS OWNS)
        set(rooted "")
        foreach(header ${ARG_${kind}})
            list(APPEND rooted ${ARG_FOLDER}/${header})
        endforeach()
        set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_${kind} "${rooted}")
    endforeach()
    # "PUBLIC_HEADERS" with no header publishes nothing, which differs from leaving it out.
    if(DEFINED ARG_PUBLIC_HEADERS OR "PUBLIC_HEADERS" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
        set_property(GLOBAL PROPERTY GLIMMORA_LAYER_${name}_HAS_PUBLIC_HEADERS TRUE)
    endif()
    if(TARGET ${name})
        get_target_property(type ${name} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            target_include_directories(${name} PRIVATE ${GLIMMORA_LAYERS_DIR}/${name})
        endif()
    endif()
endfunction()

# glimmora_layer_includes(<target> <layer>): a second target of a folder (a deliverable made of
# the folder's library, a test module) compiles with the include path of the folder's layer.
function(glimmora_layer_includes target layer)
    target_include_directories(${target} PRIVATE ${GLIMMORA_LAYERS_DIR}/${layer})
endfunction()

# glimmora_layers_apart(<folder> <folder>): no layer of one folder, or of a folder under it,
# may reach a layer of the other through its DEPS or LINKS, directly or through other layers;
# what both use lies in a layer below both. The layering check holds the two to it.
function(glimmora_layers_apart first second)
    set_property(GLOBAL APPEND PROPERTY GLIMMORA_LAYERS_APART "${first}|${second}")
endfunction()

# glimmora_layering_waiver(<file> <include>...): includes of <file> (relative to the current
# folder) the check lets pass while the file is being reworked. The check notes a waiver that
# no longer matches an include, so a waiver goes once its file is fixed.
function(glimmora_layering_waiver file)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(include ${ARGN})
        set_property(GLOBAL APPEND PROPERTY GLIMMORA_LAYERS_WAIVERS "${folder}/${file}|${include}")
    endforeach()
endfunction()

# glimmora_library(<target> SOURCES ... [DEPS ...] [LINKS ...] [PUBLIC_HEADERS ...] [OWNS ...]
#                  [ONLY_FOR ...])
# One source folder, one position-independent static library and its layer; an empty SOURCES
# makes an interface target (headers only), which then names its headers in OWNS. DEPS are
# the targets whose headers the folder includes (the map's edges); LINKS are linked only.
function(glimmora_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LINKS;PUBLIC_HEADERS;OWNS;ONLY_FOR" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(layer_args FOLDER ${folder} DEPS ${ARG_DEPS} LINKS ${ARG_LINKS})
    if(DEFINED ARG_PUBLIC_HEADERS OR "PUBLIC_HEADERS" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
        list(APPEND layer_args PUBLIC_HEADERS ${ARG_PUBLIC_HEADERS})
    endif()
    if(ARG_OWNS)
        list(APPEND layer_args OWNS ${ARG_OWNS})
    endif()
    if(ARG_ONLY_FOR)
        list(APPEND layer_args ONLY_FOR ${ARG_ONLY_FOR})
    endif()
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_LINKS})
        target_compile_options(${name} PRIVATE ${GLIMMORA_LIBRARY_OPTIMIZE})
        glimmora_precompiled_headers(${name})
        glimmora_unity(${name})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_LINKS})
    endif()
    glimmora_layer(${name} ${layer_args})
endfunction()

# glimmora_tested_folder(<var>): the source folder a folder of tests/, fuzz/ or bench/ tests,
# by mirroring (tests/storage/engine tests storage), or empty.
function(glimmora_tested_folder var)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    # (string(REGEX REPLACE) would take "^[^/]+/" again after each match.)
    string(FIND "${rel}" "/" slash)
    math(EXPR slash "${slash} + 1")
    string(SUBSTRING "${rel}" ${slash} -1 rel)
    set(found "")
    foreach(dir ${GLIMMORA_SOURCE_FOLDERS})
        string(LENGTH "${dir}" n)
        string(LENGTH "${found}" best)
        if((rel STREQUAL dir OR rel MATCHES "^${dir}/") AND n GREATER best)
            set(found ${dir})
        endif()
    endforeach()
    set(${var} "${found}" PARENT_SCOPE)
endfunction()

# glimmora_test_layer(<target> DEPS ...): the layer of a test, fuzz or bench program.
function(glimmora_test_layer name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    glimmora_tested_folder(tested)
    glimmora_layer(${name} FOLDER ${folder} TESTS "${tested}" DEPS ${ARG_DEPS})
endfunction()

# glimmora_json_strings(<var> <item>...): the items as JSON strings, comma-separated.
function(glimmora_json_strings var)
    set(text "")
    set(sep "")
    foreach(item ${ARGN})
        string(APPEND text "${sep}\"${item}\"")
        set(sep ", ")
    endforeach()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# glimmora_layers_among(<var> <name>...): the names that are layers (edges of the map), in order.
function(glimmora_layers_among var)
    get_property(layers GLOBAL PROPERTY GLIMMORA_LAYERS)
    set(found "")
    foreach(name ${ARGN})
        if(name IN_LIST layers)
            list(APPEND found ${name})
        endif()
    endforeach()
    set(${var} "${found}" PARENT_SCOPE)
endfunction()

# glimmora_write_layers(): after every folder is declared, fills each target's include folder
# and writes layers/map.json. Headers are found by globbing with CONFIGURE_DEPENDS, so a new
# or moved header reconfigures the build.
function(glimmora_write_layers)
    get_property(layers GLOBAL PROPERTY GLIMMORA_LAYERS)
    get_property(skipped GLOBAL PROPERTY GLIMMORA_LAYERS_SKIPPED)
    set(folders "")
    foreach(layer ${layers})
        get_property(folder GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_FOLDER)
        list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)

    # Headers of each folder (not of a folder nested in it that is a layer of its own).
    foreach(folder ${folders})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES false
             RELATIVE ${PROJECT_SOURCE_DIR}
             ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
        set(mine "")
        foreach(header ${found})
            set(owner_folder "")
            foreach(other ${folders})
                string(LENGTH "${other}" n)
                string(LENGTH "${owner_folder}" best)
                if(header MATCHES "^${other}/" AND n GREATER best)
                    set(owner_folder ${other})
                endif()
            endforeach()
            if(owner_folder STREQUAL folder)
                list(APPEND mine ${header})
            endif()
        endforeach()
        string(MAKE_C_IDENTIFIER "${folder}" key)
        set(headers_${key} ${mine})
    endforeach()

    # What each layer exposes to its dependents: the headers it owns outside internal/.
    foreach(layer ${layers})
        get_property(folder GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_FOLDER)
        get_property(owns GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_OWNS)
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(owns)
            set(candidates ${owns})
        else()
            set(candidates ${headers_${key}})
            foreach(sibling ${layers})
                get_property(sibling_folder GLOBAL PROPERTY GLIMMORA_LAYER_${sibling}_FOLDER)
                if(sibling_folder STREQUAL folder)
                    get_property(sibling_owns GLOBAL PROPERTY GLIMMORA_LAYER_${sibling}_OWNS)
                    if(sibling_owns)
                        list(REMOVE_ITEM candidates ${sibling_owns})
                    endif()
                endif()
            endforeach()
        endif()
        set(exposed_${layer} "")
        foreach(header ${candidates})
            if(NOT header MATCHES "/internal/")
                list(APPEND exposed_${layer} ${header})
            endif()
        endforeach()
    endforeach()

    set(json "{\n  \"root\": \"${PROJECT_SOURCE_DIR}\",\n")
    glimmora_json_strings(order ${GLIMMORA_SOURCE_FOLDERS})
    glimmora_json_strings(skipped ${skipped})
    string(APPEND json "  \"order\": [${order}],\n  \"skipped\": [${skipped}],\n  \"waivers\": [")
    get_property(waivers GLOBAL PROPERTY GLIMMORA_LAYERS_WAIVERS)
    set(sep "")
    foreach(waiver ${waivers})
        string(REPLACE "|" ";" parts "${waiver}")
        list(GET parts 0 waived_file)
        list(GET parts 1 waived_include)
        string(APPEND json "${sep}{\"file\": \"${waived_file}\", \"include\": \"${waived_include}\"}")
        set(sep ", ")
    endforeach()
    string(APPEND json "],\n  \"apart\": [")
    get_property(apart GLOBAL PROPERTY GLIMMORA_LAYERS_APART)
    set(sep "")
    foreach(pair ${apart})
        string(REPLACE "|" "\", \"" pair "${pair}")
        string(APPEND json "${sep}[\"${pair}\"]")
        set(sep ", ")
    endforeach()
    string(APPEND json "],\n  \"layers\": {")
    set(layer_sep "\n")
    foreach(layer ${layers})
        get_property(folder GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_FOLDER)
        get_property(deps GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_DEPS)
        get_property(linked GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_LINKS)
        get_property(tested GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_TESTS)
        get_property(public GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_PUBLIC_HEADERS)
        get_property(has_public GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_HAS_PUBLIC_HEADERS)
        get_property(owns GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_OWNS)
        get_property(only_for GLOBAL PROPERTY GLIMMORA_LAYER_${layer}_ONLY_FOR)

        # Edges of the map: the DEPS that are layers, and the LINKS that are.
        glimmora_layers_among(edges ${deps})
        glimmora_layers_among(link_edges ${linked})

        # The closure of the edges: public headers include their own dependencies' headers.
        set(closure "")
        set(pending ${edges})
        while(pending)
            list(POP_FRONT pending dep)
            if(NOT dep IN_LIST closure)
                list(APPEND closure ${dep})
                get_property(more GLOBAL PROPERTY GLIMMORA_LAYER_${dep}_DEPS)
                foreach(next ${more})
                    if(next IN_LIST layers)
                        list(APPEND pending ${next})
                    endif()
                endforeach()
            endif()
        endwhile()

        string(MAKE_C_IDENTIFIER "${folder}" key)
        set(links ${headers_${key}})
        if(tested)
            string(MAKE_C_IDENTIFIER "${tested}" tested_key)
            list(APPEND links ${headers_${tested_key}})
        endif()
        foreach(dep ${closure})
            list(APPEND links ${exposed_${dep}})
        endforeach()
        list(REMOVE_DUPLICATES links)

        set(dir ${GLIMMORA_LAYERS_DIR}/${layer})
        file(REMOVE_RECURSE ${dir})
        foreach(header ${links})
            get_filename_component(parent ${dir}/${header} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${dir}/${header} SYMBOLIC)
        endforeach()
        file(MAKE_DIRECTORY ${dir})

        glimmora_json_strings(text ${edges})
        string(APPEND json "${layer_sep}    \"${layer}\": {\"folder\": \"${folder}\", ")
        string(APPEND json "\"deps\": [${text}]")
        if(link_edges)
            glimmora_json_strings(text ${link_edges})
            string(APPEND json ", \"links\": [${text}]")
        endif()
        if(has_public)
            glimmora_json_strings(text ${public})
            string(APPEND json ", \"public\": [${text}]")
        endif()
        if(owns)
            glimmora_json_strings(text ${owns})
            string(APPEND json ", \"owns\": [${text}]")
        endif()
        if(tested)
            string(APPEND json ", \"tests\": \"${tested}\"")
        endif()
        if(only_for)
            glimmora_json_strings(text ${only_for})
            string(APPEND json ", \"only_for\": [${text}]")
        endif()
        string(APPEND json "}")
        set(layer_sep ",\n")
    endforeach()
    string(APPEND json "\n  }\n}\n")
    file(WRITE ${GLIMMORA_LAYERS_DIR}/map.json.new "${json}")
    file(COPY_FILE ${GLIMMORA_LAYERS_DIR}/map.json.new ${GLIMMORA_LAYERS_DIR}/map.json
         ONLY_IF_DIFFERENT)
    file(REMOVE ${GLIMMORA_LAYERS_DIR}/map.json.new)
endfunction()

# glimmora_delay_loaded(<imported target> <library>...)
# The target keeps the headers of a package found by pkg-config and stops linking the named
# libraries ("cairo" for libcairo.so): the layer loads them at the first call of one of their
# functions (platform/win32/kernel/delay_load.h), so a program that never needs them does not
# map them. What else the package links (GLib under GStreamer) stays linked.
function(glimmora_delay_loaded target)
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(library ${ARGN})
        list(FILTER links EXCLUDE REGEX "/lib${library}[.]so$")
        list(FILTER links EXCLUDE REGEX "^${library}$")
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${links}")
endfunction()
