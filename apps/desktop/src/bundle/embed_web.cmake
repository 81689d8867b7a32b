# The offline bundle: apps/desktop/web/dist packed into one blob that tovra and tovra-serve carry
# in their read-only data (the assembler's .incbin), with a generated table of names, offsets and
# sizes over it. Nothing is unpacked at run time. A build with no (or an empty) web/dist has no
# bundle: embeddedWebFS() returns null.
#
# Defines the static library tovra_web. Re-globbing at build time (CONFIGURE_DEPENDS) notices
# added and removed files; the custom command's DEPENDS notices changed ones.
set(TOVRA_WEB_DIST "${CMAKE_CURRENT_SOURCE_DIR}/web/dist"
    CACHE PATH "The web client's build that is embedded as the offline bundle")

file(GLOB_RECURSE tovra_web_files CONFIGURE_DEPENDS "${TOVRA_WEB_DIST}/*")
set(tovra_web_out "${CMAKE_CURRENT_BINARY_DIR}/web")
set(tovra_web_pack_script "${CMAKE_CURRENT_LIST_DIR}/pack_web.cmake")
file(MAKE_DIRECTORY "${tovra_web_out}")

# The list of names, rewritten only when it changes, so that a removed file (which leaves only
# older files behind) still triggers a new pack.
string(REPLACE ";" "\n" tovra_web_list "${tovra_web_files}")
file(CONFIGURE OUTPUT "${tovra_web_out}/files.txt" CONTENT "${tovra_web_list}\n")

add_custom_command(
  OUTPUT "${tovra_web_out}/web.pack" "${tovra_web_out}/web_index.cpp"
  COMMAND "${CMAKE_COMMAND}" "-DDIST=${TOVRA_WEB_DIST}" "-DOUT=${tovra_web_out}"
          -P "${tovra_web_pack_script}"
  DEPENDS ${tovra_web_files} "${tovra_web_out}/files.txt" "${tovra_web_pack_script}"
  COMMENT "Packing the offline bundle from ${TOVRA_WEB_DIST}"
  VERBATIM)

file(CONFIGURE OUTPUT "${tovra_web_out}/web_blob.S" CONTENT [[
/* The packed web client build, in the read-only data of the executable. */
    .section .rodata.tovra_web, "a"
    .balign 64
    .global tovra_web_blob
    .type tovra_web_blob, @object
tovra_web_blob:
    .incbin "@tovra_web_out@/web.pack"
    .global tovra_web_blob_end
tovra_web_blob_end:
    .byte 0
    .section .note.GNU-stack, "", @progbits
]] @ONLY)
set_source_files_properties("${tovra_web_out}/web_blob.S" PROPERTIES
  OBJECT_DEPENDS "${tovra_web_out}/web.pack")

add_library(tovra_web STATIC "${tovra_web_out}/web_index.cpp" "${tovra_web_out}/web_blob.S")
target_link_libraries(tovra_web PUBLIC tovra_core)
