# Writes OUTPUT, a header naming the SHA-256 of every built-in face file (FACES, a list of
# paths). The face data's object includes it, so a compiler cache that hashes the source sees a
# changed face file as a changed source. PINS ("Stem:size:sha256") fix the faces taken from
# PINNED_FOLDER: a file of another size or digest (another package version) stops the build.
foreach(pin ${PINS})
  string(REPLACE ":" ";" parts ${pin})
  list(GET parts 0 stem)
  list(GET parts 1 size)
  list(GET parts 2 expected)
  set(file ${PINNED_FOLDER}/${stem}.ttf)
  file(SIZE ${file} actual_size)
  file(SHA256 ${file} actual)
  if(NOT actual_size EQUAL size OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "${file} is not the face this program carries: ${actual_size} bytes, SHA-256 "
                        "${actual}; expected ${size} bytes, SHA-256 ${expected}. Install the pinned "
                        "fonts-noto-core or update the pins in src/fonts/CMakeLists.txt.")
  endif()
endforeach()
set(text "// Generated: the SHA-256 of each built-in face the program carries.\n")
foreach(path ${FACES})
  get_filename_component(face ${path} NAME_WE)
  file(SHA256 ${path} digest)
  string(APPEND text "// ${face} ${digest}\n")
endforeach()
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
