// The arrangement, position by position. The show moves on at set positions, so their lengths
// pace the scenes: most are four bars of 16 rows, some two bars, cut short by a pattern break
// on their last row; speed and tempo stay at 6 and 125 BPM.
//   0-1   the credits: pad and bass swell in, bells, then a first pulse
//   2-5   the picture warp: the beat, driving bass, chord stabs, the theme, a snare roll
//   6-8   the particles: a half-time breakdown, diving bass, an echoing lead, a bridge
//   9     the still picture: strings and bells, no drums
//   10-13 the landscape: bells falling like the snow, a soft beat, a soft lead, a build-up
//   14-17 the closing warp: the theme twice over, turning to the last cadence
//   18    the last chord, dying away over the dark screen until the song ends
// Channels: 0 drums, 1 bass, 2 chords, 3 melody.
#include "tools/make_assets/song.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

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
using Progression = std::vector<Chord>;  // a chord a bar
using Bars = std::vector<const char*>;

const Chord Am{"A-2", "A-1", 0x37}, F{"F-2", "F-1", 0x47}, C{"C-3", "C-2", 0x47},
    G{"G-2", "G-1", 0x47}, Dm{"D-3", "D-2", 0x37}, E{"E-2", "E-1", 0x47}, Em{"E-2", "E-1", 0x37};
const Progression main_chords{Am, F, C, G}, dark_chords{Dm, Am, F, E}, calm_chords{Am, Em, F, C},
    snow_chords{Am, Em}, snow_answer{F, C}, bridge_chords{F, E}, turn_chords{F, G};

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

void drum_bars(Pattern& p, const Bars& bars) {
  for (size_t b = 0; b < bars.size(); ++b) write_part(p, drum_ch, int(b) * bar, drums, bars[b]);
}

// ---- bass ----
void bass_swell(Pattern& p, const Progression& chords) {
  // The first note comes in quietly and swells; the others follow at full volume.
  write_part(p, bass_ch, 0, {bass, {}},
             std::string(chords[0].bass) + ":C08 :A10 :A10 :A10 :A10 :A10 :A10 :A10");
  for (size_t b = 1; b < chords.size(); ++b)
    write_part(p, bass_ch, int(b) * bar, {bass, {}}, chords[b].bass);
}

// Two notes a bar, with the kick.
void bass_pulse(Pattern& p, const Progression& chords) {
  for (size_t b = 0; b < chords.size(); ++b) {
    const std::string r = chords[b].bass;
    write_part(p, bass_ch, int(b) * bar, {bass, {}}, r + " . . . . . . . " + r);
  }
}

void bass_drive(Pattern& p, const Progression& chords, int first_bar = 0) {
  for (size_t b = 0; b < chords.size(); ++b) {
    const std::string r = chords[b].bass;
    std::string up = r;
    up[2] = char(up[2] + 1);  // an octave higher
    write_part(p, bass_ch, (first_bar + int(b)) * bar, {bass, {}},
               r + " . " + r + " . " + up + " . " + r + " . " + r + " . " + up + " . " + r + " " +
                   r + " " + up + " .");
  }
}

void bass_dive(Pattern& p, const Progression& chords) {
  for (size_t b = 0; b < chords.size(); ++b)
    write_part(p, bass_ch, int(b) * bar, {bass, {}},
               std::string(chords[b].bass) + " . . . . . . . . . . . :202 :203 :204 :206");
}

void bass_calm(Pattern& p, const Progression& chords) {
  for (size_t b = 0; b < chords.size(); ++b)
    write_part(p, bass_ch, int(b) * bar, {bass, {}},
               std::string(chords[b].bass) + ":C28 . . . . . . . . . :A01 . . . . .");
}

// ---- chords ----
// Held chords: the root sounds, the arpeggio makes the chord, on every row.
void chords_held(Pattern& p, const Progression& chords, Instrument ins) {
  for (size_t b = 0; b < chords.size(); ++b) {
    const std::string arp = ":0" + hex2(chords[b].arpeggio);
    std::string text = chords[b].root + arp;
    for (int r = 1; r < bar; ++r) text += " " + arp;
    write_part(p, chord_ch, int(b) * bar, {ins, {}}, text);
  }
}

// Stabs on an off-beat rhythm, the arpeggio running between them.
void chords_stabbed(Pattern& p, const Progression& chords) {
  static const bool stab[bar] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0};
  for (size_t b = 0; b < chords.size(); ++b) {
    const std::string arp = ":0" + hex2(chords[b].arpeggio);
    std::string text;
    for (int r = 0; r < bar; ++r) text += (stab[r] ? chords[b].root : "") + arp + " ";
    write_part(p, chord_ch, int(b) * bar, {chord, {}}, text);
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
void melody(Pattern& p, Instrument ins, const Bars& bars) {
  for (size_t b = 0; b < bars.size(); ++b)
    write_part(p, melody_ch, int(b) * bar, {ins, {}}, bars[b]);
}

const Bars theme_a = {"A-2 . . . C-3 . E-3 . A-3:446 ~ ~ ~ ~ ~ G-3 .",
                      "F-3:446 ~ ~ ~ ~ ~ E-3 . C-3 . . . A-2 . C-3 .",
                      "E-3 . . . G-3 . E-3 . C-3:446 ~ ~ ~ ~ ~ D-3 .",
                      "D-3 . . . B-2 . . . G-2:446 ~ ~ ~ A-2:310 > > >"};
const Bars theme_b = {
    "C-3 . D-3 . E-3 . . . E-3 . D-3 . C-3 . D-3 .", "A-2:446 ~ ~ ~ ~ ~ ~ ~ C-3 . . . F-3 . . .",
    "E-3 . . . D-3 . C-3 . G-3:446 ~ ~ ~ ~ ~ ~ ~", "D-3 . E-3 . D-3 . . . B-2 . . . D-3:308 > > >"};
// The theme again with its long notes fluttering an octave (arpeggio 0Ch) and a slide.
const Bars theme_a_bright = {"A-2 . . . C-3 . E-3 . A-2:00C :00C :00C :00C :00C :00C G-3 .",
                             "F-3:446 ~ ~ ~ ~ ~ E-3 . C-3 . . . A-2 . C-3 .",
                             "E-3 . . . G-3 . E-3 . C-3:00C :00C :00C :00C :00C :00C D-3 .",
                             "D-3 . . . B-2 . . . G-2:446 ~ ~ ~ A-2:310 > > >"};
const Bars echo_lead = {"F-3 . . F-3:C14 . . A-3 . . A-3:C14 . . . . . .",
                        "E-3 . . E-3:C14 . . C-3 . . C-3:C14 . . . . . .",
                        "F-3 . . F-3:C14 . . A-3 . . A-3:C14 . . C-3 . .",
                        "G#3 . . G#3:C14 . . B-2 . . B-2:C14 . . E-3:446 ~ ~ ~"};
const Bars bells_open = {
    "E-3 . . . . . . . A-3 . . . . . . .", "C-3 . . . . . . . F-3 . . . . . . .",
    "E-3 . . . G-3 . . . C-3 . . . . . . .", "D-3 . . . B-2 . . . G-2 . . . . . . ."};
const Bars bells_answer = {
    "A-3 . . . G-3 . E-3 . . . C-3 . . . E-3 .", "F-3 . . . E-3 . C-3 . . . A-2 . . . C-3 .",
    "G-3 . . . E-3 . C-3 . . . E-3 . G-3 . . .", "B-2 . . . D-3 . . . G-3 . . . . . . ."};
const Bars calm_one = {
    "E-3 . . . . . . . A-2 . . . C-3 . . .", "B-2 . . . . . . . G-2 . . . E-2 . . .",
    "A-2 . . . C-3 . . . F-3 . . . E-3 . . .", "G-2 . . . . . . . C-3 . . . . . . ."};
const Bars calm_lead = {"E-3:C28 :434 ~ ~ ~ ~ ~ ~ A-2:C28 ~ ~ ~ C-3:C28 ~ ~ ~",
                        "B-2:C28 :434 ~ ~ ~ ~ ~ ~ G-2:C28 ~ ~ ~ E-2:C28 ~ ~ ~",
                        "A-2:C28 ~ ~ ~ C-3:C28 ~ ~ ~ F-3:C28 :434 ~ ~ E-3:C28 ~ ~ ~",
                        "G-2:C28 :434 ~ ~ ~ ~ ~ ~ C-3:305 > > > > > > >"};
const Bars riser = {"", "", "", ". . . . . . . . E-2:C20 :101 :101 :102 :102 :103 :103 :104"};

// Bells in quavers, twinkling down like the snow: first over A minor and E minor, then over F
// and C.
const Bars snow_bells = {"E-3 . A-3 . C-3 . E-3 . A-2 . C-3 . E-3 . A-3 .",
                         "B-2 . E-3 . G-3 . B-3 . E-3 . G-3 . B-2 . G-3 ."};
const Bars snow_bells_answer = {"F-3 . A-3 . C-3 . F-3 . A-2 . C-3 . F-3 . A-3 .",
                                "G-3 . E-3 . C-3 . G-2 . C-3 . E-3 . G-3 . C-3 ."};
// The bridge out of the breakdown: one long note, its vibrato deepening, then a pickup.
const Bars bridge_lead = {"A-3:C20 ~ ~ ~ :443 ~ ~ ~ :446 ~ ~ ~ :448 ~ ~ ~",
                          "G#3:A01 ~ ~ ~ ~ ~ ~ ~ E-3:C18 . . . B-2 . . ."};
// The turn to the end: the theme's last phrase climbing to the leading note.
const Bars turn_lead = {"F-3:446 ~ ~ ~ ~ ~ E-3 . C-3 . . . A-2 . C-3 .",
                        "D-3 . . . B-2 . D-3 . G-3:446 ~ ~ ~ G#3 . B-3 ."};

// The last position: the A minor chord struck once by everyone and left to die away; the
// song ends with it, over the closing scene's fade and the dark screen after it.
void last_chord(Pattern& p) {
  write_part(p, drum_ch, 0, drums, "K O:C30");
  write_part(p, bass_ch, 0, {bass, {}},
             "A-1:C40 . . . . . . . :A01 :A01 :A01 :A01 :A02 :A02 :A02 :A02 :A04 :A04 :A04");
  std::string fade = "A-2:037";
  for (int r = 1; r < 24; ++r) fade += r < 6 ? " :037" : " :A01";
  write_part(p, chord_ch, 0, {strings, {}}, fade);
  write_part(p, melody_ch, 0, {lead, {}},
             "A-3:446 ~ ~ ~ ~ ~ :601 :601 :601 :601 :601 :601 :602 :602 :602 :602 :604 :604");
}

// Each position's rows: four bars, or two where a scene is better short, and the last chord.
constexpr std::array<int, 19> position_rows = {64, 64, 64, 64, 64, 64, 64, 64, 32, 64,
                                               32, 32, 64, 64, 64, 64, 32, 32, 24};

// Ends a position after `rows` rows with a pattern break on its last row, in the first channel
// whose effect is free there.
void end_after(Pattern& p, int rows) {
  if (rows == rows_per_pattern) return;
  for (Cell& c : p[size_t(rows - 1)]) {
    if (c.effect == 0 && c.param == 0) {
      c.effect = 0xD;
      return;
    }
  }
  throw std::logic_error("no free effect for the break after row " + std::to_string(rows));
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
      drum_bars(p, pos == 7 ? Bars{beat_half, beat_half_busy, beat_half, beat_half_busy}
                            : Bars{beat_half, beat_half, beat_half, beat_half});
      bass_dive(p, dark_chords);
      chords_held(p, dark_chords, strings);
      if (pos == 7)
        melody(p, lead, echo_lead);
      else
        write_part(p, melody_ch, 0, {}, ":C00");  // the build's last lead note stops here
      break;
    case 8:
      write_part(p, drum_ch, bar + 8, drums, "O:C08 . O:C10 . O:C18 . O:C20 .");
      bass_calm(p, bridge_chords);
      chords_held(p, bridge_chords, strings);
      melody(p, lead, bridge_lead);
      break;
    case 9:
      bass_calm(p, calm_chords);
      chords_held(p, calm_chords, strings);
      melody(p, bell, calm_one);
      break;
    case 10:
      bass_calm(p, snow_chords);
      chords_held(p, snow_chords, strings);
      melody(p, bell, snow_bells);
      break;
    case 11:
      drum_bars(p, {beat_soft, beat_soft});
      bass_pulse(p, snow_answer);
      chords_held(p, snow_answer, chord);
      melody(p, bell, snow_bells_answer);
      break;
    case 12:
      drum_bars(p, {beat_soft_kick, beat_soft_kick, beat_soft_kick, beat_soft_kick});
      bass_calm(p, calm_chords);
      chords_held(p, calm_chords, strings);
      melody(p, lead, calm_lead);
      break;
    case 13:
      drum_bars(p, {beat_soft_kick, beat_soft_kick, beat_full, roll});
      bass_calm(p, {Am, F});
      bass_drive(p, {C, G}, 2);
      chords_held(p, main_chords, strings);
      melody(p, bell, {bells_answer[0], bells_answer[1], bells_answer[2]});
      write_part(p, melody_ch, 3 * bar, {lead, {}}, riser[3]);
      break;
    case 14:
    case 15:
      drum_bars(p, {beat_full, beat_fill, beat_full, beat_fill});
      bass_drive(p, main_chords);
      chords_stabbed(p, main_chords);
      melody(p, lead, pos == 14 ? theme_a : theme_b);
      break;
    case 16:
      drum_bars(p, {beat_full, beat_fill});
      bass_drive(p, {Am, F});
      chords_stabbed(p, {Am, F});
      melody(p, lead, {theme_a_bright[0], theme_a_bright[1]});
      break;
    case 17:
      drum_bars(p, {beat_full, roll});
      bass_drive(p, turn_chords);
      chords_stabbed(p, turn_chords);
      melody(p, lead, turn_lead);
      break;
    default:
      last_chord(p);
  }
  end_after(p, position_rows[size_t(pos)]);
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
