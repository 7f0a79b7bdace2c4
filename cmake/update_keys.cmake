# The update public keys a build trusts. Included by src/updater; also runs on
# its own (cmake -DCORVANE_PRODUCT_BUILD=ON -DCORVANE_UPDATE_PUBLIC_KEYS=... -P)
# so the rule can be checked without configuring a whole build.
#
# In:  CORVANE_UPDATE_PUBLIC_KEYS, CORVANE_PRODUCT_BUILD
# Out: CORVANE_UPDATE_KEY_LIST (the keys as a list)
string(REGEX MATCHALL "[^, \t]+" CORVANE_UPDATE_KEY_LIST "${CORVANE_UPDATE_PUBLIC_KEYS}")
list(LENGTH CORVANE_UPDATE_KEY_LIST _update_key_count)
if(_update_key_count GREATER 2)
  message(FATAL_ERROR "CORVANE_UPDATE_PUBLIC_KEYS holds more than two keys")
endif()
foreach(_key IN LISTS CORVANE_UPDATE_KEY_LIST)
  if(NOT _key MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "CORVANE_UPDATE_PUBLIC_KEYS: '${_key}' is not the base64 line of a minisign public key")
  endif()
endforeach()
if(CORVANE_PRODUCT_BUILD AND _update_key_count EQUAL 0)
  message(FATAL_ERROR
    "A product build (CORVANE_PRODUCT_BUILD=ON) needs CORVANE_UPDATE_PUBLIC_KEYS: the minisign "
    "public key its releases are signed with (the base64 line of the .pub file, "
    "e.g. -DCORVANE_UPDATE_PUBLIC_KEYS=\"$(sed -n 2p corvane.pub)\"). Without it no update "
    "could ever be verified.")
endif()
