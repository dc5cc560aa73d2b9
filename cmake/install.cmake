# cmake/install.cmake
#
# Where `cmake --install` puts the product (the folders of GNUInstallDirs below the prefix),
# and the Debian package `cpack -G DEB` makes of the same files:
#
#   bin/                                the programs a person starts (docs/programs.md)
#   libexec/glimmora/                   the helpers the programs start (KdFLoad, Corvachg)
#   lib/glimmora/                       the product's own libraries, for no other program
#   share/glimmora/help/                the help pages
#   share/applications/                 the programs' desktop entries
#   share/mime/packages/glimmora.xml    the album and show file types
#   share/icons/hicolor/                the programs' and the file types' icons
#   share/metainfo/                     the description for software centres
#   share/man/man1/                     the programs' manual pages
#
# A program finds the others from its own folder (platform/win32/kernel/install_layout.h);
# the relative RPATHs below say the same to the dynamic loader. The desktop's databases (the
# MIME cache, the desktop entries' cache, the icon cache) are brought up to date by the dpkg
# triggers of shared-mime-info, desktop-file-utils and hicolor-icon-theme, which watch those
# folders; the package has no maintainer scripts of its own.
include_guard()

set(desktop_source ${PROJECT_SOURCE_DIR}/resources/desktop)
add_subdirectory(${desktop_source} ${CMAKE_BINARY_DIR}/desktop)

# From each installed folder to the libraries' folder, for the RPATH.
function(glimmora_rpath_to_libraries var folder)
    file(RELATIVE_PATH relative /prefix/${folder} /prefix/${GLIMMORA_INSTALL_PRIVATE_LIBDIR})
    set(${var} "$ORIGIN/${relative}" PARENT_SCOPE)
endfunction()
glimmora_rpath_to_libraries(programs_rpath ${CMAKE_INSTALL_BINDIR})
glimmora_rpath_to_libraries(helpers_rpath ${GLIMMORA_INSTALL_HELPERDIR})

# glimmora_install_targets(<destination> <rpath> <target>...): the targets that exist (a
# folder joins the build by existing), with the RPATH their installed place needs.
function(glimmora_install_targets destination rpath)
    foreach(target ${ARGN})
        if(TARGET ${target})
            set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
            install(TARGETS ${target} RUNTIME DESTINATION ${destination}
                LIBRARY DESTINATION ${destination})
        endif()
    endforeach()
endfunction()

glimmora_install_targets(${CMAKE_INSTALL_BINDIR} "${programs_rpath}"
    corva kdplayer kdplayss CorvaScr Corvarun KDUNINST
    # Run by the desktop's thumbnail service for album and show files.
    glimmora-thumbnailer)
glimmora_install_targets(${GLIMMORA_INSTALL_HELPERDIR} "${helpers_rpath}" KdFLoad Corvachg)
glimmora_install_targets(${GLIMMORA_INSTALL_PRIVATE_LIBDIR} "$ORIGIN"
    Corvan KdStg CorvaCnv Corvace)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/help/
    DESTINATION ${GLIMMORA_INSTALL_RESOURCEDIR}/help)

install(FILES ${desktop_source}/glimmora.desktop ${desktop_source}/glimmora-player.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_source}/glimmora-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME glimmora.xml)
install(FILES ${desktop_source}/example.glimmora.Glimmora.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(EXISTS ${desktop_source}/glimmora.thumbnailer)
    install(FILES ${desktop_source}/glimmora.thumbnailer
        DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
endif()

# The icons: the programs' under apps/, the file types' under mimetypes/.
set(icon_contexts glimmora apps glimmora-player apps application-x-glimmora-album mimetypes
    application-x-glimmora-slideshow mimetypes)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
while(icon_contexts)
    list(POP_FRONT icon_contexts name context)
    foreach(side ${GLIMMORA_ICON_SIDES})
        install(FILES ${GLIMMORA_DESKTOP_ICONS_FOLDER}/${side}x${side}/${name}.png
            DESTINATION ${hicolor}/${side}x${side}/${context})
    endforeach()
    install(FILES ${desktop_source}/scalable/${name}.svg DESTINATION ${hicolor}/scalable/${context})
endwhile()

# The manual pages, compressed as the system keeps them (gzip -n: no name or time inside, so
# the same page makes the same file).
find_program(GZIP_PROGRAM gzip REQUIRED)
file(GLOB man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
set(man_outputs "")
foreach(page ${man_pages})
    get_filename_component(name ${page} NAME)
    set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${GZIP_PROGRAM} -9n -c ${page} > ${out}
        DEPENDS ${page} VERBATIM)
    list(APPEND man_outputs ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own documents: its copyright and its change log, as Debian keeps them.
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/glimmora)
set(changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND ${GZIP_PROGRAM} -9n -c ${desktop_source}/changelog > ${changelog}
    DEPENDS ${desktop_source}/changelog VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${changelog})
install(FILES ${desktop_source}/copyright ${changelog} DESTINATION ${doc_folder})

# The Debian package: `cpack -G DEB` in the build folder (README says how to make the
# release one). dpkg-shlibdeps names the system libraries the programs need.
set(CPACK_PACKAGE_NAME glimmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Glimmora developers")
set(CPACK_PACKAGE_CONTACT "The Glimmora developers <glimmora@glimmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo albums, picture viewer and slideshows")
set(CPACK_PACKAGE_DESCRIPTION "Glimmora keeps pictures in albums with comments, keywords
and categories; shows folders, albums and search results as grids of
thumbnails; views and edits single pictures; prints contact sheets and
publishes HTML galleries; converts many files at once with batch scenarios;
and plays slideshows in the program, from a show file with its own player,
as a screen saver, or as a desktop wallpaper that changes on a schedule.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://glimmora.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The product's own libraries are found through the RPATHs, not as packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/glimmora-${PROJECT_VERSION}-Linux/usr/${GLIMMORA_INSTALL_PRIVATE_LIBDIR})
# dpkg-shlibdeps sees only what the programs link; the libraries loaded at their first use
# (camera raw, TIFF, WebP, JPEG XL, ImageMagick's readers, sound and movies, scanners, cameras,
# printing, themed pictures, the update check) are named here, by the packages of their sonames.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libraw20, libtiff6, libwebp7, libwebpdemux2, libwebpmux3, \
libjxl0.7, libmagickcore-6.q16-6, libmagickcore-6.q16-6-extra, libgstreamer1.0-0, \
libgstreamer-plugins-base1.0-0, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libsane1, \
libgphoto2-6, libgphoto2-port12, libcups2, libcairo2, librsvg2-2, libcurl4")
# The desktop's databases come up to date through these packages' triggers; the clips of phones
# play through GStreamer's libav and bad plug-ins, and EPS pictures are drawn by Ghostscript.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme, \
gstreamer1.0-libav, gstreamer1.0-plugins-bad, ghostscript")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Installed programs carry no debugging information (a package made from the checked build,
# as CI makes one to check it, loses its line tables the same way).
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")
include(CPack)
