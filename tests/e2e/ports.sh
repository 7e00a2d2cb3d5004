# Sourced by the end-to-end network runs: picks the first port of a block of ports for the run.
# The blocks lie away from the demo configuration's ports, from the server tests'
# (10000-20999) and from the kernel's range for sockets bound to any port (32768 on), which
# other tests' sockets take at random. A block whose first port has a listening server (a
# run beside this one that got the same start) is passed over.
#   pick_port <first port of the range> <blocks> <ports in a block>
pick_port() {
  local first=$1 blocks=$2 size=$3 slot tries
  slot=$(($$ % blocks))
  for tries in $(seq "$blocks"); do
    local candidate=$((first + slot * size))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
    slot=$(((slot + 1) % blocks))
  done
  echo "no free port between $first and $((first + blocks * size))" >&2
  return 1
}
