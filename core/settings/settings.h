// The user's preferences: the `Settings` record with its nested records and
// enumerations, their defaults, the limits that `Settings::sanitize` keeps
// them in, and their one JSON form (settings.json, the web interface, the
// local command protocol). Plain values, copied wherever they are handed out;
// the functions are pure and safe on any thread (sanitize draws new ids).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_decode.h"
#include "util/json_reader.h"

namespace settings {

enum class Theme { System, Light, Dark };
enum class Accent { Green, Blue, Purple, Orange };
enum class Shape { Rounded, Sharper };
enum class SizeMode { Compact, Normal, Relaxed, VeryRelaxed };
enum class CloseBehavior { Quit, Hide };
enum class AiSuggest { Category, CategoryProject };
enum class NotificationPlacement { TopLeft, TopRight, TopCenter, BottomLeft, BottomRight };

// The words of each enumeration in declaration order. "centerMiddle" is an old
// spelling of topCenter: read, never written.
inline constexpr std::array<json::Variant<Theme>, 3> kThemeWords{
    {{"system", Theme::System}, {"light", Theme::Light}, {"dark", Theme::Dark}}};
inline constexpr std::array<json::Variant<Accent>, 4> kAccentWords{{{"green", Accent::Green},
                                                                    {"blue", Accent::Blue},
                                                                    {"purple", Accent::Purple},
                                                                    {"orange", Accent::Orange}}};
inline constexpr std::array<json::Variant<Shape>, 2> kShapeWords{
    {{"rounded", Shape::Rounded}, {"sharper", Shape::Sharper}}};
inline constexpr std::array<json::Variant<SizeMode>, 4> kSizeModeWords{
    {{"compact", SizeMode::Compact},
     {"normal", SizeMode::Normal},
     {"relaxed", SizeMode::Relaxed},
     {"veryRelaxed", SizeMode::VeryRelaxed}}};
inline constexpr std::array<json::Variant<CloseBehavior>, 2> kCloseBehaviorWords{
    {{"quit", CloseBehavior::Quit}, {"hide", CloseBehavior::Hide}}};
inline constexpr std::array<json::Variant<AiSuggest>, 2> kAiSuggestWords{
    {{"category", AiSuggest::Category}, {"categoryProject", AiSuggest::CategoryProject}}};
inline constexpr std::array<json::Variant<NotificationPlacement>, 6> kNotificationPlacementWords{
    {{"topLeft", NotificationPlacement::TopLeft},
     {"topRight", NotificationPlacement::TopRight},
     {"centerMiddle", NotificationPlacement::TopCenter, true},
     {"topCenter", NotificationPlacement::TopCenter},
     {"bottomLeft", NotificationPlacement::BottomLeft},
     {"bottomRight", NotificationPlacement::BottomRight}}};

constexpr const auto& json_variants(Theme) { return kThemeWords; }
constexpr const auto& json_variants(Accent) { return kAccentWords; }
constexpr const auto& json_variants(Shape) { return kShapeWords; }
constexpr const auto& json_variants(SizeMode) { return kSizeModeWords; }
constexpr const auto& json_variants(CloseBehavior) { return kCloseBehaviorWords; }
constexpr const auto& json_variants(AiSuggest) { return kAiSuggestWords; }
constexpr const auto& json_variants(NotificationPlacement) { return kNotificationPlacementWords; }

// The word written for a value ("topCenter", never "centerMiddle").
template <class E>
std::string_view word(E e) {
  return json::enum_word(e, json_variants(e));
}

// One weekday's tracking hours: start inclusive, end exclusive, "HH:MM"; an
// end before the start spans midnight.
struct DaySchedule {
  bool enabled = true;
  std::string start = "07:00";
  std::string end = "19:00";

  bool operator==(const DaySchedule&) const = default;
  // Every key is required.
  static json::Result<DaySchedule> from_value(const json::Value& v);
  json::Value to_value() const;
};

// When activity is captured. With `perDay` false every day uses
// defaultStart..defaultEnd.
struct TrackingHours {
  bool enabled = true;
  bool perDay = false;
  std::string defaultStart = "07:00";
  std::string defaultEnd = "19:00";
  DaySchedule monday;
  DaySchedule tuesday;
  DaySchedule wednesday;
  DaySchedule thursday;
  DaySchedule friday;
  DaySchedule saturday;
  DaySchedule sunday;

  bool operator==(const TrackingHours&) const = default;
  // Whether capture may run at the wall-clock instant `at_ms` (local time).
  // Disabled hours, and an instant the calendar cannot convert, count as
  // inside; a switched-off day, an unparsable time or an empty range as
  // outside.
  bool contains(std::int64_t at_ms) const;
  // Every key is required.
  static json::Result<TrackingHours> from_value(const json::Value& v);
  json::Value to_value() const;
};

// The weekdays of a scheduled break; a missing key reads as true for mon to
// fri and false for sat and sun.
struct Weekdays {
  bool mon = true;
  bool tue = true;
  bool wed = true;
  bool thu = true;
  bool fri = true;
  bool sat = false;
  bool sun = false;

  bool operator==(const Weekdays&) const = default;
  static json::Result<Weekdays> from_value(const json::Value& v);
  json::Value to_value() const;
};

// A fixed break at a time of day.
struct ScheduledBreak {
  std::string id;  // never blank after sanitize
  std::string label = "Break";
  std::string at = "12:30";
  std::uint16_t minutes = 30;
  Weekdays days;
  bool enabled = true;

  bool operator==(const ScheduledBreak&) const = default;
  static json::Result<ScheduledBreak> from_value(const json::Value& v);
  json::Value to_value() const;
};

struct BreakSettings {
  bool enabled = true;
  std::uint16_t workMinutes = 50;
  std::uint16_t breakMinutes = 5;
  std::uint16_t snoozeMinutes = 5;
  std::string message;
  bool pauseStopwatches = false;
  bool chime = false;
  std::vector<ScheduledBreak> schedules;

  bool operator==(const BreakSettings&) const = default;
  static json::Result<BreakSettings> from_value(const json::Value& v);
  json::Value to_value() const;
};

struct StopwatchReminder {
  bool enabled = true;
  std::uint32_t afterMinutes = 180;

  bool operator==(const StopwatchReminder&) const = default;
  static json::Result<StopwatchReminder> from_value(const json::Value& v);
  json::Value to_value() const;
};

// Every user preference. A default-constructed record is `Settings::default`
// and already inside every kept range.
struct Settings {
  Theme theme = Theme::Dark;
  Accent accent = Accent::Green;
  Shape shape = Shape::Rounded;
  SizeMode sizeMode = SizeMode::Normal;
  CloseBehavior closeBehavior = CloseBehavior::Hide;
  bool trayEnabled = true;
  std::uint32_t retentionDays = 0;  // 0 keeps everything
  AiSuggest aiSuggest = AiSuggest::CategoryProject;
  bool autoAccept = true;
  std::uint8_t autoAcceptPercent = 95;
  std::string aiCustomPrompt;
  std::uint16_t weeklyTargetHours = 40;
  TrackingHours trackingHours;
  BreakSettings breaks;
  StopwatchReminder stopwatchReminder;
  NotificationPlacement notificationPlacement = NotificationPlacement::BottomRight;

  bool operator==(const Settings&) const = default;

  // The record with every field brought into its kept range: times of day
  // normalised, texts trimmed and cut, schedules limited to 12 and given ids.
  static Settings sanitize(Settings s);

  // The record as a JSON value whose object keys are sorted by bytes at every
  // level (the local command protocol's answers).
  static json::SortedValue to_value(const Settings& s);
  // The record as a JSON value in declaration order (the web interface's
  // messages and the file).
  json::Value to_ordered_value() const;
  // settings.json's text: two-space indentation, declaration order, no final
  // line break.
  std::string to_json() const;

  // Reads a record from a JSON value: missing keys take their defaults except
  // inside trackingHours, unknown keys are skipped, values are strict. The
  // error is the reader's reason ("missing field `perDay`").
  static json::Result<Settings> from_value(const json::Value& v);
  static json::Result<Settings> from_value(const json::SortedValue& v);
  // Reads a whole file's text by the same rules; a byte-order mark, anything
  // after the value and a repeated key are refused too.
  static json::Result<Settings> from_json(std::string_view text);
};

}  // namespace settings
