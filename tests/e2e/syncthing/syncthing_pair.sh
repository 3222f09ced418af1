# shellcheck shell=bash
# Two Syncthing instances on this machine that keep one folder in step, for
# tests to source. Each instance has its own home (made by `syncthing
# generate`), talks only over 127.0.0.1 on free ports, with no discovery,
# relays, NAT, usage reporting or browser, and watches its folder with a 1 s
# delay. The REST API (with the instance's API key) says when both are idle
# and in sync. Whatever happens, the instances are stopped and the work
# folder removed when the sourcing script exits (on a failure it is kept
# when ST_KEEP_ON_FAILURE is set); they also die with it if it is killed
# outright.
#
#   st_init                  work folder ($ST_WORK) and the exit trap
#   st_start DIR_A DIR_B     both instances, sharing DIR_A with DIR_B
#   st_wait_in_sync          rescans both, waits (at most $ST_SYNC_SECONDS) until
#                            both are idle and in sync
#   st_stop                  shuts both down and waits until they are gone
#                            (ST_KILLED: those that had to be killed)
#   st_api I METHOD PATH     a REST call on instance I (0 or 1), its JSON printed

ST_FOLDER_ID=zafora-sync
ST_SYNC_SECONDS=60
ST_WORK=""
ST_PID=()
ST_GUI=()
ST_LISTEN=()
ST_ID=()
ST_HOME=()
ST_KEY=()

st_log() { echo "syncthing pair: $*" >&2; }

# Leaves with exit code 77 (a skip for CTest) when Syncthing is not
# installed; a missing helper tool is a failure (scripts/deps.sh installs them).
st_require() {
  if ! command -v syncthing >/dev/null; then
    echo "SKIPPED: syncthing is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
  local tool
  for tool in curl jq ss setpriv; do
    command -v "$tool" >/dev/null || { st_log "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
  done
}

st_init() {
  st_require
  ST_WORK="$(mktemp -d -t zafora-syncthing-XXXXXX)"
  trap 'st_cleanup $?' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

st_cleanup() {
  local status=$1
  trap - EXIT
  if ((status != 0)); then st_diagnose; fi
  st_stop
  if ((status != 0)) && [[ -n "${ST_KEEP_ON_FAILURE:-}" ]]; then
    st_log "kept $ST_WORK"
  elif [[ -n "$ST_WORK" ]]; then
    rm -rf "$ST_WORK"
  fi
  exit "$status"
}

# The last lines of each instance's log and its folder's state, for a failure.
st_diagnose() {
  local i
  for i in 0 1; do
    [[ -n "${ST_HOME[i]:-}" && -f "${ST_HOME[i]}/log" ]] || continue
    st_log "instance $i: last lines of its log"
    tail -n 25 "${ST_HOME[i]}/log" >&2 || true
    if [[ -n "${ST_PID[i]:-}" ]] && kill -0 "${ST_PID[i]}" 2>/dev/null; then
      st_log "instance $i: folder status"
      st_api "$i" GET "/rest/db/status?folder=$ST_FOLDER_ID" >&2 || true
      st_api "$i" GET "/rest/folder/errors?folder=$ST_FOLDER_ID" >&2 || true
    fi
  done
}

# A TCP port on 127.0.0.1 that nothing uses now and no instance here was given.
st_free_port() {
  local port tries
  for ((tries = 0; tries < 200; tries++)); do
    port=$((20000 + RANDOM % 40000))
    [[ " ${ST_GUI[*]} ${ST_LISTEN[*]} " == *" $port "* ]] && continue
    if [[ -z "$(ss -Htan "( sport = :$port )")" ]]; then
      echo "$port"
      return 0
    fi
  done
  st_log "no free port found"
  return 1
}

st_xml_escape() {
  local s=$1
  s=${s//&/&amp;}
  s=${s//</&lt;}
  s=${s//>/&gt;}
  s=${s//\"/&quot;}
  echo "$s"
}

# Instance i's whole configuration: its folder shared with the other device,
# which it reaches at the other's listen port.
st_write_config() {
  local i=$1 dir=$2 other=$((1 - $1))
  local path
  path="$(st_xml_escape "$dir")"
  cat >"${ST_HOME[i]}/config.xml" <<XML
<configuration version="36">
    <folder id="$ST_FOLDER_ID" label="Zafora Sync" path="$path" type="sendreceive" rescanIntervalS="10" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="${ST_ID[0]}" introducedBy=""></device>
        <device id="${ST_ID[1]}" introducedBy=""></device>
        <minDiskFree unit="%">0</minDiskFree>
        <markerName>.stfolder</markerName>
    </folder>
    <device id="${ST_ID[i]}" name="device-$i" compression="metadata" introducer="false">
        <address>dynamic</address>
    </device>
    <device id="${ST_ID[other]}" name="device-$other" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:${ST_LISTEN[other]}</address>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:${ST_GUI[i]}</address>
        <apikey>${ST_KEY[i]}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${ST_LISTEN[i]}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <urSeen>3</urSeen>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <announceLANAddresses>false</announceLANAddresses>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
        <setLowPriority>false</setLowPriority>
    </options>
</configuration>
XML
}

st_api() {
  local i=$1 method=$2 path=$3
  curl -sS --fail --max-time 60 -X "$method" -H "X-API-Key: ${ST_KEY[i]}" \
    "http://127.0.0.1:${ST_GUI[i]}$path"
}

# True once instance i answers on its API and holds its listen port.
st_ready() {
  local i=$1
  [[ "$(st_api "$i" GET /rest/system/ping 2>/dev/null)" == *pong* ]] || return 1
  ss -Htlnp "( sport = :${ST_LISTEN[i]} )" | grep -q "pid=${ST_PID[i]},"
}

st_launch() {
  local i=$1
  # One process (STMONITORED: no monitor process above it), which gets SIGKILL
  # when this shell dies, so none outlives the test.
  STNODEFAULTFOLDER=1 STNOUPGRADE=1 STNORESTART=1 STMONITORED=1 \
    setpriv --pdeathsig KILL syncthing serve --home="${ST_HOME[i]}" --no-browser \
    --no-restart --no-upgrade >"${ST_HOME[i]}/log" 2>&1 </dev/null &
  ST_PID[i]=$!
}

# Generates both homes, then starts both instances; when a port was taken
# between choosing it and binding it, starts again on other ports.
st_start() {
  local dirs=("$1" "$2") i attempt waited
  for i in 0 1; do
    ST_HOME[i]="$ST_WORK/syncthing-$i"
    mkdir -p "${ST_HOME[i]}" "${dirs[i]}"
    syncthing generate --home="${ST_HOME[i]}" --no-default-folder --skip-port-probing \
      >"${ST_HOME[i]}/generate.log" 2>&1
    ST_ID[i]="$(syncthing serve --home="${ST_HOME[i]}" --device-id)"
    ST_KEY[i]="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  done
  for ((attempt = 1; attempt <= 3; attempt++)); do
    ST_GUI=() ST_LISTEN=()
    for i in 0 1; do
      ST_GUI[i]="$(st_free_port)"
      ST_LISTEN[i]="$(st_free_port)"
    done
    for i in 0 1; do st_write_config "$i" "${dirs[i]}"; done
    for i in 0 1; do st_launch "$i"; done
    for ((waited = 0; waited < 300; waited++)); do
      if st_ready 0 && st_ready 1; then
        st_wait_connected
        return 0
      fi
      if ! kill -0 "${ST_PID[0]}" 2>/dev/null || ! kill -0 "${ST_PID[1]}" 2>/dev/null; then break; fi
      sleep 0.1
    done
    st_log "the instances did not come up on their ports (attempt $attempt)"
    st_diagnose
    st_stop
    ST_KILLED=""
  done
  return 1
}

st_wait_connected() {
  local waited
  for ((waited = 0; waited < 600; waited++)); do
    if st_api 0 GET /rest/system/connections | jq -e --arg d "${ST_ID[1]}" '.connections[$d].connected' >/dev/null &&
      st_api 1 GET /rest/system/connections | jq -e --arg d "${ST_ID[0]}" '.connections[$d].connected' >/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  st_log "the instances did not connect to each other"
  return 1
}

# True when instance i has nothing left to pull and, as far as it knows,
# the other device has everything too.
st_settled() {
  local i=$1 other=$((1 - $1))
  st_api "$i" GET "/rest/db/status?folder=$ST_FOLDER_ID" |
    jq -e '.state == "idle" and .needTotalItems == 0 and .pullErrors == 0' >/dev/null || return 1
  st_api "$i" GET "/rest/db/completion?folder=$ST_FOLDER_ID&device=${ST_ID[other]}" |
    jq -e '.completion == 100 and .needItems == 0 and .needDeletes == 0' >/dev/null
}

# Rescans both folders (the request returns when the scan is done), then
# waits until both instances are idle and in sync twice in a row.
st_wait_in_sync() {
  local seconds=$ST_SYNC_SECONDS i rounds steady=0
  for i in 0 1; do st_api "$i" POST "/rest/db/scan?folder=$ST_FOLDER_ID" >/dev/null; done
  for ((rounds = 0; rounds < seconds * 4; rounds++)); do
    if st_settled 0 && st_settled 1; then
      ((++steady >= 2)) && return 0
    else
      steady=0
    fi
    sleep 0.25
  done
  st_log "the folders were not in sync after $seconds s"
  return 1
}

# Asks each instance to shut down, waits for it, and kills what is left;
# ST_KILLED then names the instances that had to be killed.
ST_KILLED=""
st_stop() {
  local i waited
  for i in 0 1; do
    [[ -n "${ST_PID[i]:-}" ]] || continue
    if kill -0 "${ST_PID[i]}" 2>/dev/null; then
      st_api "$i" POST /rest/system/shutdown >/dev/null 2>&1 || true
    fi
  done
  for i in 0 1; do
    [[ -n "${ST_PID[i]:-}" ]] || continue
    waited=0
    while ((waited++ < 100)) && kill -0 "${ST_PID[i]}" 2>/dev/null; do sleep 0.1; done
    if kill -0 "${ST_PID[i]}" 2>/dev/null; then
      st_log "instance $i did not shut down; killing it"
      kill -KILL "${ST_PID[i]}" 2>/dev/null || true
      ST_KILLED+="$i "
    fi
    wait "${ST_PID[i]}" 2>/dev/null || true
    ST_PID[i]=""
  done
}
