# Puts the finished site together: the page, the program, the icons and a service worker
# that keeps exactly these files for playing offline. Run by the web build's `site` target,
# and by the browser tests to make a second build of a site.
#
# The runtime, the module and the page's script are named after their contents, and
# index.html names them: a page can only ever load the files of its own build, and a new
# build never meets an old copy in a cache under the same name. The loader (boot.js) is
# written into index.html. The worker holds every file's SHA-256 and checks what it fetches.
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")
file(COPY "${PAGE}/manifest.webmanifest" DESTINATION "${SITE}")
foreach(size IN ITEMS 32 192 512)
  execute_process(COMMAND "${ART}" icon ${size} "${SITE}/icon-${size}.png" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "korvane-art could not draw the ${size} pixel icon")
  endif()
endforeach()

# "korvane.js" becomes "korvane.0123456789ab.js".
function(copy_named_by_content source out)
  file(SHA256 "${source}" hash)
  string(SUBSTRING "${hash}" 0 12 hash)
  get_filename_component(stem "${source}" NAME_WLE)
  get_filename_component(extension "${source}" LAST_EXT)
  set(name "${stem}.${hash}${extension}")
  file(COPY_FILE "${source}" "${SITE}/${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
copy_named_by_content("${CORE}/korvane.js" runtime)
copy_named_by_content("${CORE}/korvane.wasm" module)
copy_named_by_content("${PAGE}/page.js" script)
file(SIZE "${CORE}/korvane.wasm" module_bytes)

file(READ "${PAGE}/index.html" html)
file(READ "${PAGE}/boot.js" boot)
if(boot MATCHES "</script")
  message(FATAL_ERROR "boot.js holds \"</script\", which would end its script in index.html")
endif()

# The build's name: everything it is made of, but the page that will carry the name.
file(GLOB made RELATIVE "${SITE}" "${SITE}/*")
list(SORT made)
string(SHA256 contents "${html}${boot}")
foreach(name IN LISTS made)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND contents "${name}:${hash}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING "${version}" 0 16 KORVANE_SITE_VERSION)

# Each place in index.html must be there once: a page that no longer names a file would
# otherwise load the old name, or nothing, without a word at build time.
foreach(pair IN ITEMS
        "href=\"korvane.wasm\"|href=\"${module}\" data-bytes=\"${module_bytes}\""
        "href=\"korvane.js\"|href=\"${runtime}\""
        "src=\"page.js\"|src=\"${script}\""
        "<meta name=\"korvane-build\" content=\"\">|<meta name=\"korvane-build\" content=\"${KORVANE_SITE_VERSION}\">"
        "<script src=\"boot.js\"></script>|<script>\n@boot@</script>")
  string(FIND "${pair}" "|" bar)
  string(SUBSTRING "${pair}" 0 ${bar} from)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${pair}" ${bar} -1 to)
  string(FIND "${html}" "${from}" at)
  if(at LESS 0)
    message(FATAL_ERROR "index.html lacks ${from}")
  endif()
  string(REPLACE "${from}" "${to}" html "${html}")
endforeach()
string(REPLACE "@boot@" "${boot}" html "${html}")
file(WRITE "${SITE}/index.html" "${html}")

# The worker: the build's name and each file with its SHA-256.
file(GLOB files RELATIVE "${SITE}" "${SITE}/*")
list(SORT files)
set(list "")
foreach(name IN LISTS files)
  file(SHA256 "${SITE}/${name}" hash)
  if(list)
    string(APPEND list ", ")
  endif()
  string(APPEND list "'${name}': '${hash}'")
endforeach()
set(KORVANE_SITE_FILES "${list}")
configure_file("${PAGE}/sw.js.in" "${SITE}/sw.js" @ONLY)
