#!/usr/bin/env python3
"""Writes an export session (refhost-export/1) of many short clips for omfhost.

usage: make-clip-session.py CLIPS OUT.json [--embed] [--tracks N] [--bits 16|24]

The clips cycle over a few synthesised sources (mono WAVE, stereo AIFF, mono AIFF, all of the
session's bit depth); every third clip has fades, every fifth a gain envelope, so that each clip kind the
writer knows takes part. The media is small: the session measures per-clip cost, not audio.
"""
import argparse
import json

SOURCES = [
    {"id": 1, "path": "media/voice.wav", "sampleCount": 48000,
     "make": {"format": "wav", "bits": 16, "channels": 1, "frames": 48000}},
    {"id": 2, "path": "media/bed.aif", "sampleCount": 96000,
     "make": {"format": "aif", "bits": 16, "channels": 2, "frames": 48000}},
    {"id": 3, "path": "media/fx.aif", "sampleCount": 24000,
     "make": {"format": "aif", "bits": 16, "channels": 1, "frames": 24000}},
]
CLIP_FRAMES = 4800


def clip(number, source, start):
    frames = source["make"]["frames"]
    length = min(CLIP_FRAMES, frames)
    c = {"id": number, "fileId": source["id"], "inPoint": (number * 480) % (frames - length + 1),
         "duration": length, "start": start, "name": "clip %d" % number,
         "crossFadeHeadClipId": -1, "crossFadeTailClipId": -1}
    if number % 3 == 0:
        c["fadeIn"] = {"startTime": 0, "endTime": 480}
        c["fadeOut"] = {"startTime": length - 960, "endTime": length}
    if number % 5 == 0:
        c["gainComponent"] = {"parameters": [
            {"name": "volume", "value": 0.0,
             "keyframes": [{"value": 0.0, "position": 0}, {"value": -6.0, "position": length // 2},
                           {"value": 0.0, "position": length - 1}]},
            {"name": "static gain", "value": 0.8}]}
    return c


def main():
    p = argparse.ArgumentParser()
    p.add_argument("clips", type=int)
    p.add_argument("out")
    p.add_argument("--embed", action="store_true")
    p.add_argument("--tracks", type=int, default=4)
    p.add_argument("--bits", type=int, default=16, choices=(16, 24))
    a = p.parse_args()
    for source in SOURCES:
        source["make"]["bits"] = a.bits
    tracks = []
    for t in range(a.tracks):
        source = SOURCES[t % len(SOURCES)]
        channels = source["make"]["channels"]
        tracks.append({"kind": 1, "name": "Track %d" % (t + 1), "channelCount": channels,
                       "automationMode": 0,
                       "trackComponent": {"parameters": [{"name": "volume", "value": 1.0}]},
                       "clips": []})
    for n in range(a.clips):
        t = n % a.tracks
        track = tracks[t]
        source = SOURCES[t % len(SOURCES)]
        start = len(track["clips"]) * (CLIP_FRAMES + 960)
        track["clips"].append(clip(n + 1, source, start))
    doc = {"format": "refhost-export/1", "path": "clips.omf",
           "session": {"name": "Clip Session", "sampleRate": 48000, "bitDepth": a.bits,
                       "timeFormat": {"timeFormat": 2, "frameRate": 25, "ntsc": False,
                                      "dropFrame": False, "extra": 0},
                       "startOffset": 0, "embedMedia": a.embed, "messageList": True,
                       "keyframeValueScale": "dB",
                       "progress": {"stopFromCall": None, "answers": None},
                       "sourceFiles": SOURCES, "tracks": tracks}}
    with open(a.out, "w") as f:
        json.dump(doc, f, indent=1)


if __name__ == "__main__":
    main()
