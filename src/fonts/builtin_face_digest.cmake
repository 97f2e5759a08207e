# Writes OUTPUT, a header naming the SHA-256 of every built-in face file in FOLDER (FACES, a
# list of file stems). The face data's object includes it, so a compiler cache that hashes the
# source sees a changed face file as a changed source.
set(text "// Generated: the SHA-256 of each built-in face the program carries.\n")
foreach(face ${FACES})
  file(SHA256 ${FOLDER}/${face}.ttf digest)
  string(APPEND text "// ${face} ${digest}\n")
endforeach()
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
