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
if(hex STREQUAL "")
  message(FATAL_ERROR "${INPUT} is empty: a built-in document needs its text")
endif()
# Sixteen bytes to a line.
string(LENGTH "${hex}" hex_length)
set(bytes "")
set(offset 0)
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 32 row)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," row "${row}")
  string(APPEND bytes "    ${row}\n")
  math(EXPR offset "${offset} + 32")
endwhile()

file(WRITE ${OUTPUT}
"// Generated at build time from ${input_name}; edit that file instead.
#include \"CapturePlayback/DX12/playback/skorne/statemanager/BuiltinDocuments.h\"

namespace {
// unsigned, so that bytes above 0x7f need no narrowing.
constexpr unsigned char kBytes[] = {
${bytes}};
}

const std::string ${VARIABLE}(reinterpret_cast<const char*>(kBytes), sizeof(kBytes));
")
