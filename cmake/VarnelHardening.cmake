# Debian's hardening flags for every program, as `dpkg-buildflags` gives them on Debian 12
# (VARNEL_HARDENING, on unless turned off for a quick local build):
# stack protector, fortified libc calls, format-string checks, and relocations read-only and
# bound at start (RELRO, BIND_NOW). Debian's compiler makes position-independent executables by
# itself. Left out under the sanitizers and the fuzzers, which replace the libc calls that
# fortification would check.
option(VARNEL_HARDENING "Build with Debian's hardening flags" ON)
if(VARNEL_HARDENING AND NOT VARNEL_SANITIZE AND NOT VARNEL_FUZZ)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Fortification works only with optimisation.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
