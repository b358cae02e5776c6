# qim-cd.sh: lets QIM's "Exit to directory" (Alt-X) change the shell's directory.
#
# A program cannot change the directory of the shell that started it. This function
# runs QIM with QIM_CHDIR_FILE naming a private temporary file; when QIM ends through
# "Exit to directory" it writes the chosen directory's path into that file, exactly
# as it is (no newline added), and the function changes to it afterwards.
#
# For bash and zsh. Source it from ~/.bashrc or ~/.zshrc, for example:
#
#     . /usr/local/share/qim/qim-cd.sh
#
# The function is called qim, so it takes the place of the program at the prompt;
# `command qim` still runs the program alone.

qim() {
  local qim_cd_file qim_cd_dir qim_cd_status

  # Without a temporary file QIM still runs; it just cannot leave a directory behind.
  if ! qim_cd_file=$(command mktemp "${TMPDIR:-/tmp}/qim-cd.XXXXXXXXXX"); then
    command qim "$@"
    return
  fi

  if QIM_CHDIR_FILE=$qim_cd_file command qim "$@"; then
    qim_cd_status=0
  else
    qim_cd_status=$?
  fi

  if [ -s "$qim_cd_file" ]; then
    # The whole file is the path: directory names may hold blanks and newlines,
    # even at the end, which a command substitution alone would strip.
    qim_cd_dir=$(command cat -- "$qim_cd_file" && printf x)
    qim_cd_dir=${qim_cd_dir%x}
    if [ -n "$qim_cd_dir" ] && [ -d "$qim_cd_dir" ]; then
      cd -- "$qim_cd_dir"
    fi
  fi
  command rm -f -- "$qim_cd_file"
  return "$qim_cd_status"
}
