// The listing of the demonstration file, as the reader gives it back.
#pragma once

// Spells out, as one raw string, the full text listing of a 2.x file, from its identification
// through twelve mobs to the closing error count. Each mob prints a header and then its tracks,
// and indentation shows how components nest within a track. Clips name other mobs by M number: the
// clip at 48000 on "Track 1" refers to M2, whose own clip refers to M11, and the chain ends there
// at ref=0. Spaces, line breaks and the final newline belong to the value, and the "listing"
// delimiter lets quotes and parentheses stand unescaped.
inline constexpr const char* kDemoListing = R"listing(omfprobe 1
revision: 2.x
byteorder: II
idents: 1
ident 1 company="Velmora Products LLC." product="Ostrand Soundloom Quillane OMF Converter" version=0.0.100.0/2 platform="Pc" productID=551 byteorder=II
mobs: total=12 comp=1 master=6 file=5 tape=0 film=0 other=0 primary=7
mob M1 kind=COMP name="Demo Session" primary=1 slots=3 tracks=3
  track 1 name="Time Code Track" datakind=omfi:data:Timecode editrate=25/1 origin=0 length=112 phys=0
    TCCP len=112 start=90000 drop=0 fps=25
  track 2 name="Track 1" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=215000 phys=1
    SEQU len=215000 datakind=omfi:data:Sound count=5
      @0 FILL len=48000 datakind=omfi:data:Sound
      @48000 SCLP len=96000 datakind=omfi:data:Sound ref=M2 track=1 start=0 fadein=480:linearAmp fadeout=0:none
      @143000 TRAN len=1000 datakind=omfi:data:Sound cut=500
        effect: EFFE len=1000 datakind=omfi:data:Sound effect=omfi:effect:SimpleMonoAudioDissolve name="Simple Mono Audio Dissolve" bypass=-1 timewarp=0 bypassOverride=-1 slots=1
          arg -3: VVAL len=1000 datakind=omfi:data:Rational interp=linear points=2
            point time=0/10000 hint=0 datakind=omfi:data:Rational value=0/100 size=8
            point time=10000/10000 hint=0 datakind=omfi:data:Rational value=100/100 size=8
      @144000 NEST len=48000 datakind=omfi:data:Sound slots=2
        slot 1: SCLP len=48000 datakind=omfi:data:Sound ref=M4 track=1 start=1000
        slot 2: EFFE len=48000 datakind=omfi:data:Sound effect=omfi:effect:MonoAudioGain name="Mono Audio Gain" bypass=-1 timewarp=0 bypassOverride=-1 slots=4
          arg -1: SREF len=48000 datakind=omfi:data:Sound relScope=0 relSlot=1
          arg -1: EFFE len=48000 datakind=omfi:data:Sound effect=omfi:effect:MonoAudioPan name="Mono Audio Pan" bypass=-1 timewarp=0 bypassOverride=-1 slots=2
            arg -1: SREF len=48000 datakind=omfi:data:Sound relScope=0 relSlot=1
            arg 1: CVAL len=48000 datakind=omfi:data:Rational value=8192/32768 size=8
          arg 1: CVAL len=48000 datakind=omfi:data:Rational value=268435456/536870912 size=8
          arg 2: VVAL len=48000 datakind=omfi:data:Rational interp=linear points=4
            point time=0/48000 hint=0 datakind=omfi:data:Rational value=536870912/536870912 size=8
            point time=24000/48000 hint=0 datakind=omfi:data:Rational value=268435456/536870912 size=8
            point time=48000/48000 hint=0 datakind=omfi:data:Rational value=536870912/536870912 size=8
            point time=48000/48000 hint=0 datakind=omfi:data:Rational value=536870912/536870912 size=8
      @191000 FILL len=24000 datakind=omfi:data:Sound
  track 3 name="Drums" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=215000 phys=2
    SEQU len=215000 datakind=omfi:data:Sound count=2
      @0 NEST len=96000 datakind=omfi:data:Sound slots=2
        slot 1: SCLP len=96000 datakind=omfi:data:Sound ref=M3 track=1 start=0
        slot 2: EFFE len=96000 datakind=omfi:data:Sound effect=omfi:effect:MonoAudioGain name="Mono Audio Gain" bypass=-1 timewarp=0 bypassOverride=-1 slots=3
          arg -1: SREF len=96000 datakind=omfi:data:Sound relScope=0 relSlot=1
          arg -1: EFFE len=96000 datakind=omfi:data:Sound effect=omfi:effect:MonoAudioPan name="Mono Audio Pan" bypass=-1 timewarp=0 bypassOverride=-1 slots=3
            arg -1: SREF len=96000 datakind=omfi:data:Sound relScope=0 relSlot=1
            arg 1: CVAL len=96000 datakind=omfi:data:Rational value=0/32768 size=8
            arg 2: VVAL len=96000 datakind=omfi:data:Rational interp=linear points=1
              point time=96000/96000 hint=0 datakind=omfi:data:Rational value=32768/32768 size=8
          arg 1: CVAL len=96000 datakind=omfi:data:Rational value=536870912/536870912 size=8
      @96000 FILL len=119000 datakind=omfi:data:Sound
mob M2 kind=MASTER name="Kick" primary=1 slots=1 tracks=1
  track 1 name="Master Track" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=96000 phys=1
    SCLP len=96000 datakind=omfi:data:Sound ref=M11 track=1 start=0
mob M3 kind=MASTER name="Kick (alt)" primary=1 slots=1 tracks=1
  track 1 name="Master Track" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=96000 phys=1
    SCLP len=96000 datakind=omfi:data:Sound ref=M11 track=1 start=0
mob M4 kind=MASTER name="Snare" primary=1 slots=1 tracks=1
  track 1 name="Master Track" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=1
    SCLP len=48000 datakind=omfi:data:Sound ref=M12 track=1 start=0
mob M5 kind=MASTER name="Tone AIFC 16" primary=1 slots=1 tracks=1
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=96000 phys=1
    SCLP len=96000 datakind=omfi:data:Sound ref=M8 track=1 start=0
mob M6 kind=MASTER name="Tone AIFC 24" primary=1 slots=2 tracks=2
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=1
    SCLP len=48000 datakind=omfi:data:Sound ref=M9 track=1 start=0
  track 2 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=0
    SCLP len=48000 datakind=omfi:data:Sound ref=M9 track=2 start=0
mob M7 kind=MASTER name="Tone WAVE 16" primary=1 slots=2 tracks=2
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=1
    SCLP len=48000 datakind=omfi:data:Sound ref=M10 track=1 start=0
  track 2 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=0
    SCLP len=48000 datakind=omfi:data:Sound ref=M10 track=2 start=0
mob M8 kind=FILE name="Tone AIFC 16" primary=0 slots=1 tracks=1
  descriptor class=AIFD samplerate=48000/1 length=96000 isOMFI=1 summaryBytes=74
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=96000 phys=1
    media track=1 present=1 codec=AIFC rate=48000/1 bits=16 channels=1 samples=96000 bytesPerSample=2 pcm_fnv1a=d4230dc5
    SCLP len=96000 datakind=omfi:data:Sound ref=0 track=0 start=0
mob M9 kind=FILE name="Tone AIFC 24" primary=0 slots=2 tracks=2
  descriptor class=AIFD samplerate=48000/1 length=48000 isOMFI=1 summaryBytes=74
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=1
    media track=1 present=1 codec=AIFC rate=48000/1 bits=24 channels=2 samples=48000 bytesPerSample=3 pcm_fnv1a=aac75bc5
    SCLP len=48000 datakind=omfi:data:Sound ref=0 track=0 start=0
  track 2 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=2
    media track=2 present=1 codec=AIFC rate=48000/1 bits=24 channels=2 samples=48000 bytesPerSample=3 pcm_fnv1a=fbcc20c5
    SCLP len=48000 datakind=omfi:data:Sound ref=0 track=0 start=0
mob M10 kind=FILE name="Tone WAVE 16" primary=0 slots=2 tracks=2
  descriptor class=WAVD samplerate=48000/1 length=48000 isOMFI=1 summaryBytes=36
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=1
    media track=1 present=1 codec=WAVE rate=48000/1 bits=16 channels=2 samples=48000 bytesPerSample=2 pcm_fnv1a=ce0fd5c5
    SCLP len=48000 datakind=omfi:data:Sound ref=0 track=0 start=0
  track 2 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=2
    media track=2 present=1 codec=WAVE rate=48000/1 bits=16 channels=2 samples=48000 bytesPerSample=2 pcm_fnv1a=4b4026c5
    SCLP len=48000 datakind=omfi:data:Sound ref=0 track=0 start=0
mob M11 kind=FILE name="kick.aif" primary=0 slots=1 tracks=1
  descriptor class=AIFD samplerate=48000/1 length=96000 isOMFI=1 summaryBytes=74
    locator class=MACL path="kick.aif"
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=96000 phys=1
    media track=1 present=0 codec=AIFC rate=48000/1 bits=16 channels=1 samples=96000 bytesPerSample=2 pcm_fnv1a=d4230dc5
    SCLP len=96000 datakind=omfi:data:Sound ref=0 track=0 start=0
mob M12 kind=FILE name="snare.wav" primary=0 slots=1 tracks=1
  descriptor class=WAVD samplerate=48000/1 length=48000 isOMFI=1 summaryBytes=36
    locator class=MACL path="snare.wav"
  track 1 name="" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=48000 phys=1
    media track=1 present=0 codec=WAVE rate=48000/1 bits=16 channels=1 samples=48000 bytesPerSample=2 pcm_fnv1a=ce0fd5c5
    SCLP len=48000 datakind=omfi:data:Sound ref=0 track=0 start=0
end errors=0
)listing";
