# Writes a C++ source that defines one std::string global holding the bytes of
# a file exactly, so the built-in documents need no file at run time.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<source> -DVARIABLE=<global> -P EmbedDocument.cmake
foreach(required IN ITEMS INPUT OUTPUT VARIABLE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "EmbedDocument.cmake needs -D${required}=...")
  endif()
endforeach()

get_filename_component(input_name ${INPUT} NAME)
file(READ ${INPUT} hex HEX)
# Sixteen bytes to a line keeps the generated source readable in a debugger.
string(LENGTH "${hex}" hex_length)
set(bytes "")
set(offset 0)
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 32 row)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," row "${row}")
  string(APPEND bytes "    ${row}\n")
  math(EXPR offset "${offset} + 32")
endwhile()

set(header "CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h")
if(hex STREQUAL "")
  set(definition "const std::string ${VARIABLE};\n")
else()
  set(definition
"namespace {
// unsigned, so that bytes above 0x7f need no narrowing.
constexpr unsigned char kBytes[] = {
${bytes}};
}

const std::string ${VARIABLE}(reinterpret_cast<const char*>(kBytes), sizeof(kBytes));
")
endif()

file(WRITE ${OUTPUT}
"// Generated at build time from ${input_name}; edit that file instead.
#include \"${header}\"

${definition}")
