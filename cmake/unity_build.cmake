# cmake/unity_build.cmake
#
# Unity builds. A cold build of the checked builds compiles each of the tree's units with its
# headers (the platform layers' and the product's own, beside the precompiled standard library)
# and writes an object for each; on a CI machine of two cores that is most of a run. With
# GLIMMORA_UNITY, a library and a test unit are compiled as batches of
# GLIMMORA_UNITY_BATCH_SIZE of their sources, each batch one unit that includes them, so the
# headers are read once a batch. It is on by default in the checked builds (sanitizers,
# fuzzers), which CI makes afresh; a developer's build keeps a unit per source, where a change
# recompiles one file. A batch is compiled from a copy that names its sources relative to
# itself (cmake/compiler_launcher.sh), so a clone in another folder still hits the cache.
#
# Sources of one target share a unit: names they keep to themselves (an anonymous namespace, a
# static function) must differ between them, and a file leaves no macro or using-directive
# behind. A source that cannot be made to is left out with SKIP_UNITY_BUILD_INCLUSION and a
# comment why.
if(GLIMMORA_SANITIZE OR GLIMMORA_TSAN OR GLIMMORA_FUZZ)
    set(unity_default ON)
else()
    set(unity_default OFF)
endif()
option(GLIMMORA_UNITY "Compile libraries and test units in batches of their sources" ${unity_default})
set(GLIMMORA_UNITY_BATCH_SIZE 16 CACHE STRING "Most sources one unity batch includes")

# glimmora_unity(<target>): <target> is compiled in batches when GLIMMORA_UNITY is on.
function(glimmora_unity target)
    if(GLIMMORA_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
            UNITY_BUILD_BATCH_SIZE ${GLIMMORA_UNITY_BATCH_SIZE})
    endif()
endfunction()
