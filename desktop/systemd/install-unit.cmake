# Installs the inbox unit for the prefix of this install, not of the build:
# `cmake --install --prefix ~/.local` gives a unit that runs ~/.local/bin/kov
# from ~/.local/share/systemd/user. Run by cmake --install, with
# _quorvane_unit_in (the unit's template), _quorvane_unit_out (a directory of
# the build to make it in), _quorvane_bindir and _quorvane_unit_dir set by
# the build.
string(REGEX REPLACE "(.)/+$" "\\1" _prefix "${CMAKE_INSTALL_PREFIX}")
get_filename_component(_prefix "${_prefix}" ABSOLUTE)

if(IS_ABSOLUTE "${_quorvane_bindir}")
  set(QUORVANE_KOV_PATH "${_quorvane_bindir}/kov")
else()
  set(QUORVANE_KOV_PATH "${_prefix}/${_quorvane_bindir}/kov")
endif()

# systemd reads user units from lib/systemd/user of /usr and /usr/local, and
# from share/systemd/user of the user's data home (~/.local/share) and of the
# data directories: a prefix of another kind gets the latter.
if(IS_ABSOLUTE "${_quorvane_unit_dir}")
  set(_unit_dir "${_quorvane_unit_dir}")
elseif(_quorvane_unit_dir)
  set(_unit_dir "${_prefix}/${_quorvane_unit_dir}")
elseif(_prefix STREQUAL "/usr" OR _prefix STREQUAL "/usr/local")
  set(_unit_dir "${_prefix}/lib/systemd/user")
else()
  set(_unit_dir "${_prefix}/share/systemd/user")
endif()

# Made apart for each place it goes to, so that installs into two prefixes
# at once never hand over each other's unit.
string(MD5 _place "$ENV{DESTDIR}${_unit_dir} ${QUORVANE_KOV_PATH}")
set(_unit "${_quorvane_unit_out}/${_place}/quorvane-inbox@.service")
configure_file("${_quorvane_unit_in}" "${_unit}" @ONLY)
file(INSTALL DESTINATION "${_unit_dir}" TYPE FILE FILES "${_unit}")

# An install for this machine says so when systemd will not find the unit.
find_program(_systemd_analyze systemd-analyze)
if("$ENV{DESTDIR}" STREQUAL "" AND _systemd_analyze)
  execute_process(COMMAND ${_systemd_analyze} --user unit-paths
                  OUTPUT_VARIABLE _unit_paths RESULT_VARIABLE _listed ERROR_QUIET)
  string(STRIP "${_unit_paths}" _unit_paths)
  string(REPLACE "\n" ";" _unit_paths "${_unit_paths}")
  list(FIND _unit_paths "${_unit_dir}" _found)
  if(_listed EQUAL 0 AND _found EQUAL -1)
    message(NOTICE "systemd does not look for user units in ${_unit_dir}: to use the inbox unit, "
                   "configure with -DQUORVANE_USER_UNIT_DIR=$ENV{HOME}/.config/systemd/user")
  endif()
endif()
