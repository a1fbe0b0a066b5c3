// The arrangement, position by position (each one pattern of four bars of 16 rows):
//   0-1   opening under the credits: pad and bass swell in, bells, then a first pulse
//   2-5   build through the warp: the beat, driving bass, chord stabs, the theme, a snare roll
//   6-8   breakdown for the particles: half-time beat, diving bass, an echoing lead
//   9-13  calm for the still picture and the landscape: strings, bells, a soft lead
//   14-18 finale: the theme twice over, then the last chord dies away with the song
// Channels: 0 drums, 1 bass, 2 chords, 3 melody. Speed and tempo stay at 6 and 125.
#include "tools/make_assets/song.h"

#include <array>
#include <string>

#include "tools/make_assets/pattern_text.h"
#include "tools/make_assets/samples.h"

namespace assets {

namespace {

enum Instrument : uint8_t { bass = 1, lead, chord, strings, bell, kick, snare, hihat, open_hat };
enum Channel { drum_ch, bass_ch, chord_ch, melody_ch };

constexpr int bar = 16;

// A chord: its root for the chord channel, the bass note, and the arpeggio's two intervals.
struct Chord {
  const char* root;
  const char* bass;
  uint8_t arpeggio;  // 37h minor, 47h major
};
using Progression = std::array<Chord, 4>;

const Chord Am{"A-2", "A-1", 0x37}, F{"F-2", "F-1", 0x47}, C{"C-3", "C-2", 0x47},
    G{"G-2", "G-1", 0x47}, Dm{"D-3", "D-2", 0x37}, E{"E-2", "E-1", 0x47}, Em{"E-2", "E-1", 0x37};
const Progression main_chords{Am, F, C, G}, dark_chords{Dm, Am, F, E}, calm_chords{Am, Em, F, C},
    last_chords{Am, F, G, Am};

// The kick at C-2, snare and hats at C-3 (see samples.h).
const Part drums{0,
                 {{'K', {kick, 12, 0, 0}},
                  {'S', {snare, 24, 0, 0}},
                  {'g', {snare, 24, 9, 0x0C}},  // ghost: the snare's quiet tail
                  {'H', {hihat, 24, 0, 0}},
                  {'h', {hihat, 24, 0xC, 0x14}},
                  {'O', {open_hat, 24, 0, 0}}}};

std::string hex2(int v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[(v >> 4) & 15], digits[v & 15]};
}

// ---- drum bars ----
const char* beat_full = "K . H . S . H . K . K . S . H H";
const char* beat_fill = "K . H . S . H . K . K . S g O .";
const char* beat_pulse = "K . . . h . . . K . . . h . . .";
const char* beat_half = "K . . . h . . . . . K . h . . .";
const char* beat_half_busy = "K . . . h . g . . . K . S . g h";
const char* beat_soft = ". . h . . . h . . . h . . . h g";
const char* beat_soft_kick = "K:C28 . h . . . h . g . h . . . h .";
const char* roll = "S:C10 . S:C18 . S:C20 . S:C28 . S:C30 S:C34 S:C38 S:C3C S:C40 S S:110 S:120";

void drum_bars(Pattern& p, const std::array<const char*, 4>& bars) {
  for (int b = 0; b < 4; ++b) write_part(p, drum_ch, b * bar, drums, bars[size_t(b)]);
}

// ---- bass ----
void bass_swell(Pattern& p, const Progression& chords) {
  // The first note comes in quietly and swells; the others follow at full volume.
  write_part(p, bass_ch, 0, {bass, {}},
             std::string(chords[0].bass) + ":C08 :A10 :A10 :A10 :A10 :A10 :A10 :A10");
  for (int b = 1; b < 4; ++b) write_part(p, bass_ch, b * bar, {bass, {}}, chords[size_t(b)].bass);
}

// Two notes a bar, with the kick.
void bass_pulse(Pattern& p, const Progression& chords) {
  for (int b = 0; b < 4; ++b) {
    const std::string r = chords[size_t(b)].bass;
    write_part(p, bass_ch, b * bar, {bass, {}}, r + " . . . . . . . " + r);
  }
}

void bass_drive(Pattern& p, const Progression& chords) {
  for (int b = 0; b < 4; ++b) {
    const std::string r = chords[size_t(b)].bass;
    std::string up = r;
    up[2] = char(up[2] + 1);  // an octave higher
    write_part(p, bass_ch, b * bar, {bass, {}},
               r + " . " + r + " . " + up + " . " + r + " . " + r + " . " + up + " . " + r + " " +
                   r + " " + up + " .");
  }
}

void bass_dive(Pattern& p, const Progression& chords) {
  for (int b = 0; b < 4; ++b)
    write_part(p, bass_ch, b * bar, {bass, {}},
               std::string(chords[size_t(b)].bass) + " . . . . . . . . . . . :202 :203 :204 :206");
}

void bass_calm(Pattern& p, const Progression& chords) {
  for (int b = 0; b < 4; ++b)
    write_part(p, bass_ch, b * bar, {bass, {}},
               std::string(chords[size_t(b)].bass) + ":C28 . . . . . . . . . :A01 . . . . .");
}

// ---- chords ----
// Held chords: the root sounds, the arpeggio makes the chord, on every row.
void chords_held(Pattern& p, const Progression& chords, Instrument ins) {
  for (int b = 0; b < 4; ++b) {
    const std::string arp = ":0" + hex2(chords[size_t(b)].arpeggio);
    std::string text = chords[size_t(b)].root + arp;
    for (int r = 1; r < bar; ++r) text += " " + arp;
    write_part(p, chord_ch, b * bar, {ins, {}}, text);
  }
}

// Stabs on an off-beat rhythm, the arpeggio running between them.
void chords_stabbed(Pattern& p, const Progression& chords) {
  static const bool stab[bar] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0};
  for (int b = 0; b < 4; ++b) {
    const std::string arp = ":0" + hex2(chords[size_t(b)].arpeggio);
    std::string text;
    for (int r = 0; r < bar; ++r) text += (stab[r] ? chords[size_t(b)].root : "") + arp + " ";
    write_part(p, chord_ch, b * bar, {chord, {}}, text);
  }
}

// The opening's pad: one gliding voice over the chords (C, C, E, D), swelling in.
void pad_glide(Pattern& p) {
  write_part(p, chord_ch, 0, {strings, {}},
             "C-3:C04 :A10 :A10 :A10 :A10 :A10 :A10 :A10 :A10 :A10 :A10 :A10");
  write_part(p, chord_ch, 2 * bar, {strings, {}}, "E-3:304 > > > > > > >");
  write_part(p, chord_ch, 3 * bar, {strings, {}}, "D-3:304 > > > > > > >");
}

// ---- melodies ----
void melody(Pattern& p, Instrument ins, const std::array<const char*, 4>& bars) {
  for (int b = 0; b < 4; ++b) write_part(p, melody_ch, b * bar, {ins, {}}, bars[size_t(b)]);
}

const std::array<const char*, 4> theme_a = {"A-2 . . . C-3 . E-3 . A-3:446 ~ ~ ~ ~ ~ G-3 .",
                                            "F-3:446 ~ ~ ~ ~ ~ E-3 . C-3 . . . A-2 . C-3 .",
                                            "E-3 . . . G-3 . E-3 . C-3:446 ~ ~ ~ ~ ~ D-3 .",
                                            "D-3 . . . B-2 . . . G-2:446 ~ ~ ~ A-2:310 > > >"};
const std::array<const char*, 4> theme_b = {
    "C-3 . D-3 . E-3 . . . E-3 . D-3 . C-3 . D-3 .", "A-2:446 ~ ~ ~ ~ ~ ~ ~ C-3 . . . F-3 . . .",
    "E-3 . . . D-3 . C-3 . G-3:446 ~ ~ ~ ~ ~ ~ ~", "D-3 . E-3 . D-3 . . . B-2 . . . D-3:308 > > >"};
// The theme again with its long notes fluttering an octave (arpeggio 0Ch) and a slide.
const std::array<const char*, 4> theme_a_bright = {
    "A-2 . . . C-3 . E-3 . A-2:00C :00C :00C :00C :00C :00C G-3 .",
    "F-3:446 ~ ~ ~ ~ ~ E-3 . C-3 . . . A-2 . C-3 .",
    "E-3 . . . G-3 . E-3 . C-3:00C :00C :00C :00C :00C :00C D-3 .",
    "D-3 . . . B-2 . . . G-2:446 ~ ~ ~ A-2:310 > > >"};
const std::array<const char*, 4> echo_lead = {
    "F-3 . . F-3:C14 . . A-3 . . A-3:C14 . . . . . .",
    "E-3 . . E-3:C14 . . C-3 . . C-3:C14 . . . . . .",
    "F-3 . . F-3:C14 . . A-3 . . A-3:C14 . . C-3 . .",
    "G#3 . . G#3:C14 . . B-2 . . B-2:C14 . . E-3:446 ~ ~ ~"};
const std::array<const char*, 4> bells_open = {
    "E-3 . . . . . . . A-3 . . . . . . .", "C-3 . . . . . . . F-3 . . . . . . .",
    "E-3 . . . G-3 . . . C-3 . . . . . . .", "D-3 . . . B-2 . . . G-2 . . . . . . ."};
const std::array<const char*, 4> bells_answer = {
    "A-3 . . . G-3 . E-3 . . . C-3 . . . E-3 .", "F-3 . . . E-3 . C-3 . . . A-2 . . . C-3 .",
    "G-3 . . . E-3 . C-3 . . . E-3 . G-3 . . .", "B-2 . . . D-3 . . . G-3 . . . . . . ."};
const std::array<const char*, 4> calm_one = {
    "E-3 . . . . . . . A-2 . . . C-3 . . .", "B-2 . . . . . . . G-2 . . . E-2 . . .",
    "A-2 . . . C-3 . . . F-3 . . . E-3 . . .", "G-2 . . . . . . . C-3 . . . . . . ."};
const std::array<const char*, 4> calm_two = {
    "A-3 . . . G-3 . . . E-3 . . . C-3 . . .", "B-2 . . . . . . . E-3 . . . G-3 . . .",
    "A-3 . . . . . F-3 . C-3 . . . A-2 . . .", "E-3 . . . D-3 . . . C-3 . . . . . . ."};
const std::array<const char*, 4> calm_lead = {
    "E-3:C28 :434 ~ ~ ~ ~ ~ ~ A-2:C28 ~ ~ ~ C-3:C28 ~ ~ ~",
    "B-2:C28 :434 ~ ~ ~ ~ ~ ~ G-2:C28 ~ ~ ~ E-2:C28 ~ ~ ~",
    "A-2:C28 ~ ~ ~ C-3:C28 ~ ~ ~ F-3:C28 :434 ~ ~ E-3:C28 ~ ~ ~",
    "G-2:C28 :434 ~ ~ ~ ~ ~ ~ C-3:305 > > > > > > >"};
const std::array<const char*, 4> riser = {
    "", "", "", ". . . . . . . . E-2:C20 :101 :101 :102 :102 :103 :103 :104"};

// ---- the last position: everything ends together on A minor ----
void ending(Pattern& p) {
  drum_bars(p, {beat_full, beat_fill, "K . H . S . H . K . . . S . . .", "K:C30 . . . . . . ."});
  bass_drive(p, {Am, F, G, Am});
  write_part(p, bass_ch, 3 * bar, {bass, {}},
             "A-1 . . . :A01 :A01 :A01 :A01 :A01 :A01 :A02 :A02 :A02 :A02 :A04 :A04");
  chords_stabbed(p, {Am, F, G, Am});
  std::string fade = "A-2:037";
  for (int r = 1; r < bar; ++r) fade += r < 4 ? " :037" : " :A02";
  write_part(p, chord_ch, 3 * bar, {strings, {}}, fade);
  melody(p, lead,
         {"A-2 . . . C-3 . E-3 . A-3:446 ~ ~ ~ ~ ~ G-3 .",
          "F-3:446 ~ ~ ~ ~ ~ E-3 . C-3 . . . A-2 . C-3 .",
          "D-3 . . . B-2 . D-3 . G-3:446 ~ ~ ~ G#3 . . .",
          "A-3:446 ~ ~ ~ :601 :601 :601 :601 :601 :601 :602 :602 :602 :602 :604 :604"});
}

Pattern position(int pos) {
  Pattern p{};
  switch (pos) {
    case 0:
      bass_swell(p, main_chords);
      pad_glide(p);
      melody(p, bell, bells_open);
      write_part(p, drum_ch, 3 * bar + 8, drums, "O:C10 . . . O:C20 . . .");
      break;
    case 1:
      drum_bars(p, {beat_pulse, beat_pulse, beat_pulse, beat_fill});
      bass_pulse(p, main_chords);
      chords_held(p, main_chords, strings);
      melody(p, bell, bells_answer);
      break;
    case 2:
      drum_bars(p, {beat_full, beat_full, beat_full, beat_fill});
      bass_drive(p, main_chords);
      chords_stabbed(p, main_chords);
      melody(p, lead, riser);
      break;
    case 3:
    case 4:
      drum_bars(p, {beat_full, beat_full, beat_full, beat_fill});
      bass_drive(p, main_chords);
      chords_stabbed(p, main_chords);
      melody(p, lead, pos == 3 ? theme_a : theme_b);
      break;
    case 5:
      drum_bars(p, {beat_full, beat_full, beat_full, roll});
      bass_drive(p, main_chords);
      chords_stabbed(p, main_chords);
      melody(p, lead, theme_a_bright);
      break;
    case 6:
    case 7:
    case 8:
      drum_bars(p, pos == 8 ? std::array{beat_half, beat_half_busy, beat_half, beat_half_busy}
                            : std::array{beat_half, beat_half, beat_half, beat_half});
      bass_dive(p, dark_chords);
      chords_held(p, dark_chords, strings);
      if (pos > 6)
        melody(p, lead, echo_lead);
      else
        write_part(p, melody_ch, 0, {}, ":C00");  // the build's last lead note stops here
      break;
    case 9:
    case 10:
      bass_calm(p, calm_chords);
      chords_held(p, calm_chords, strings);
      melody(p, bell, pos == 9 ? calm_one : calm_two);
      break;
    case 11:
      drum_bars(p, {beat_soft, beat_soft, beat_soft, beat_soft});
      bass_calm(p, calm_chords);
      chords_held(p, calm_chords, strings);
      melody(p, bell, calm_two);
      break;
    case 12:
    case 13:
      drum_bars(
          p, {beat_soft_kick, beat_soft_kick, beat_soft_kick, pos == 13 ? roll : beat_soft_kick});
      bass_calm(p, calm_chords);
      chords_held(p, calm_chords, strings);
      melody(p, lead, calm_lead);
      break;
    case 14:
    case 15:
    case 16:
    case 17:
      drum_bars(p, {beat_full, beat_fill, beat_full, beat_fill});
      bass_drive(p, main_chords);
      chords_stabbed(p, main_chords);
      melody(p, lead, pos == 15 || pos == 17 ? theme_b : pos == 16 ? theme_a_bright : theme_a);
      break;
    default:
      ending(p);
  }
  return p;
}

}  // namespace

Module compose_song() {
  Module m;
  m.title = "physical";
  m.samples = {synth_bass(), synth_lead(),  synth_chord(), synth_strings(), synth_bell(),
               synth_kick(), synth_snare(), synth_hihat(), synth_open_hat()};
  for (int pos = 0; pos < 19; ++pos) {
    m.patterns.push_back(position(pos));
    m.order.push_back(uint8_t(pos));
  }
  return m;
}

}  // namespace assets
