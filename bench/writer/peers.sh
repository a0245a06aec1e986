# The peers' recordings of the screen_w x screen_h screen (1920x1080 unless
# set before this is sourced) with x264's veryfast preset, the writer's bit
# rate and a key-frame interval of 2 x fps, sourced by the benchmark scripts.
# Each runs under $pin_cmd (empty, or "taskset -c …") and writes its CPU time
# and peak resident memory to $work/time ("user system KiB").
screen_w=${screen_w:-1920}
screen_h=${screen_h:-1080}

bit_rate() { # fps -> bit/s by the writer's rule
    local p=$((screen_w * screen_h * $1))
    if [ $p -lt 64000000 ]; then echo 8000000
    elif [ $p -lt 320000000 ]; then echo $((p / 8))
    else echo 40000000; fi
}

record_ffmpeg() { # out fps seconds
    rm -f "$1"
    /usr/bin/time -f "%U %S %M" -o "$work/time" $pin_cmd \
        ffmpeg -hide_banner -loglevel error -y -f x11grab -framerate "$2" -video_size ${screen_w}x${screen_h} \
        -draw_mouse 0 -i "$DISPLAY" -t "$3" -c:v libx264 -preset veryfast -b:v "$(bit_rate "$2")" \
        -g $((2 * $2)) -pix_fmt yuv420p "$1" < /dev/null 2>/dev/null || true
}

record_ssr() { # out fps seconds
    rm -f "$1"
    command -v simplescreenrecorder > /dev/null || return 0
    mkdir -p "$work/ssr-home"
    cat > "$work/ssr.conf" <<CONF
[input]
video_area=fixed
video_x=0
video_y=0
video_w=$screen_w
video_h=$screen_h
video_frame_rate=$2
video_scale=false
video_record_cursor=false
audio_enabled=false

[output]
file=$1
separate_files=false
add_timestamp=false
container=mp4
video_codec=other
video_codec_av=libx264
video_kbit_rate=$(($(bit_rate "$2") / 1000))
video_options=preset=veryfast,g=$((2 * $2))
video_allow_frame_skipping=true
CONF
    { sleep 1.5; echo record-start; sleep "$3"; echo record-save; sleep 1.5; echo quit; } |
        HOME="$work/ssr-home" /usr/bin/time -f "%U %S %M" -o "$work/time" $pin_cmd \
            simplescreenrecorder --settingsfile="$work/ssr.conf" --start-hidden --no-systray \
            > /dev/null 2>&1 || true
}

# Steal and total jiffies of all cores, from /proc/stat.
jiffies() { awk '/^cpu / { t = 0; for (i = 2; i <= NF; ++i) t += $i; print $9, t }' /proc/stat; }
