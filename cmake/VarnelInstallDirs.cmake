# Where the Debian packages put the programs and their help pages (below VARNEL_PACKAGE_PREFIX).
# The programs have these folders compiled in, so every copy of a program finds what its package
# installed (platform/InstalledFiles).
set(VARNEL_PACKAGE_PREFIX /usr)
set(VARNEL_CLIENT_PROGRAMS lib/varnel/client)
set(VARNEL_MASTER_PROGRAMS lib/varnel/master)
set(VARNEL_CLIENT_HELP share/varnel/client/help)
set(VARNEL_MASTER_HELP share/varnel/master/help)
