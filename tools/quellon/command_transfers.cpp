// samples, track, club and firmware: the long operations, with a progress bar.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "json_writer.h"
#include "optional_exports.h"
#include "progress_bar.h"
#include "sample_file.h"

namespace quellon_tool {

namespace {

using tools::JsonWriter;

constexpr int kMaxFirmwareBytes = 393216;
// The usage text in check_before_connecting spells this limit out as 508, so the two must change
// together.
constexpr std::size_t kMaxFirmwareInfo = 508;

// Returns the exit code, so that a command can leave with it directly when find_export_as yields
// null.
int not_in_build(const char* export_name) {
  std::fprintf(stderr, "quellon: %s is not available in this build of libquellon\n", export_name);
  return kExitDevice;
}

// Adds one "header" member to an object the caller has already opened, and leaves that object open
// for more fields.
void header_json(JsonWriter& j, const TPrcInfoHeader& h) {
  j.key("header").begin_object()
      .field("num_samples", h.NumSamples)
      .field("num_channels", h.NumChannels)
      .field("sample_frequency_Hz", h.SampleFreq)
      .field("antenna_frequency_MHz", h.AntennaFreq)
      .field("max_velocity_mps", h.MaxVel)
      .field("gain", h.Gain)
      .field("angle_deg", h.Angle)
      .field("pre_buffer_length", h.PreBufferLen)
      .field("temperature_degC", h.Temperature)
      .field("expected_azimuth_deg", h.ExpectedAzim)
      .field("expected_elevation_deg", h.ExpectedElev)
      .field("start_azimuth_deg", h.StartAzim)
      .field("start_elevation_deg", h.StartElev)
      .field("start_offset_m", h.StartOffset)
      .field("start_height_m", h.StartHeight)
      .end_object();
}

// Opens (creates) `path` for writing without truncating it, so a download
// that cannot be saved is refused before it starts.
bool output_writable(const std::string& path, std::string& error) {
  // Neither an empty path nor "-" names a file to try.
  if (path.empty() || path == "-") return true;
  // O_EXCL makes this succeed only if the file did not exist, so the unlink below can remove only
  // the empty file made here, not one the user already had.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path.c_str());  // made only to try; the download writes it
    return true;
  }
  if (errno == EEXIST) {
    // Without O_TRUNC the old contents survive if the download fails later. If this open fails,
    // errno now tells why, for example a missing permission, and no longer EEXIST.
    const int existing = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (existing >= 0) {
      ::close(existing);
      return true;
    }
  }
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

bool read_image(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // On Linux a directory can be opened as a stream but not read, so without this test it would be
  // reported as an empty image. Passing `ec` keeps the check from throwing.
  if (!in || std::filesystem::is_directory(path, ec)) {
    error = "cannot read " + path;
    return false;
  }
  image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (image.empty()) {
    error = path + " is empty: there is no image to write";
    return false;
  }
  // The limit itself is allowed: 393216 bytes pass, 393217 are refused. This also keeps the size
  // within the int32_t that run_firmware hands to the library.
  if (image.size() > kMaxFirmwareBytes) {
    error = path + " holds " + std::to_string(image.size()) + " bytes; the boot manager takes at most " +
            std::to_string(kMaxFirmwareBytes);
    return false;
  }
  return true;
}

}  // namespace

// Finds mistakes in files and arguments that need no radar to detect. What it reads is thrown
// away; run_samples and run_firmware read their files again. kExitOk means the command may go on.
int check_before_connecting(const Options& o) {
  std::string error;
  const bool download = !o.words.empty() && o.words[0] == "download";
  // The output is tried last in this condition, because the trial briefly creates the file and
  // only a download should do that.
  if ((o.command == "samples" || o.command == "track" || o.command == "club") && download &&
      !output_writable(o.output, error)) {
    std::fprintf(stderr, "quellon: %s\n", error.c_str());
    return kExitDevice;
  }
  if (o.command == "firmware") {
    std::vector<uint8_t> image;
    if (o.info.size() > kMaxFirmwareInfo) return usage_error("--info takes at most 508 characters");
    // Only the word count is tested here; run_firmware itself checks that the first word is
    // "write".
    if (o.words.size() == 2 && !read_image(o.words[1], image, error)) return usage_error(error);
  }
  if (o.command == "samples" && o.words.size() == 2 && o.words[0] == "upload") {
    auto info = std::make_unique<TSampleInfo>();
    if (!read_sample_file(o.words[1], *info, error)) return usage_error(error);
  }
  return kExitOk;
}

int run_samples(Session& session, const Options& o) {
  const TQuellonHandle h = session.handle();
  int32_t err = errZero;
  std::string error;
  if (o.words.size() == 1 && o.words[0] == "download") {
    // Both exports share one function type, so the rest of the download is the same for either.
    const char* name = o.fast ? "DownloadSamplesFast" : "DownloadSamples";
    const auto download = find_export_as<DownloadSamplesFn>(name);
    if (download == nullptr) return not_in_build(name);
    auto info = std::make_unique<TSampleInfo>();
    {
      // The bar is attached before the call so that it can follow the transfer. The block ends it
      // once the download has succeeded, before anything else is written.
      ProgressBar bar(o.progress);
      bar.attach(h);
      if (!download(h, info.get(), &err)) return device_error("downloading samples", err);
    }
    const bool to_stdout = o.output == "-";
    if (!(to_stdout ? write_sample_stream(stdout, *info, error) : write_sample_file(o.output, *info, error))) {
      std::fprintf(stderr, "quellon: %s\n", error.c_str());
      return kExitDevice;
    }
    // Goes to stderr because with "-" standard output carries the samples, and this line would
    // corrupt them.
    std::fprintf(stderr, "%d channels of %d samples written to %s\n", info->NumChannels, info->NumSamples,
                 to_stdout ? "standard output" : o.output.c_str());
    return kExitOk;
  }
  if (o.words.size() == 2 && o.words[0] == "upload") {
    const auto upload = find_export_as<UploadSamplesFn>("UploadSamples");
    if (upload == nullptr) return not_in_build("UploadSamples");
    auto info = std::make_unique<TSampleInfo>();
    if (!read_sample_file(o.words[1], *info, error)) return usage_error(error);
    TSampleStoreInfo store{};
    store.NumSamples = info->NumSamples;
    store.NumChannels = info->NumChannels;
    // The store points into `info` and copies no samples, so `info` has to stay alive until the
    // upload returns.
    store.Samples = &info->Samples;
    ProgressBar bar(o.progress);
    bar.attach(h);
    if (!upload(h, &store, &err)) return device_error("uploading samples", err);
    return kExitOk;
  }
  return usage_error("samples wants download [--fast] -o FILE or upload FILE");
}

int run_track(Session& session, const Options& o) {
  if (o.words.size() != 1 || o.words[0] != "download") return usage_error("track wants download [-o FILE]");
  const auto download = find_export_as<DownloadPrcFn>("DownloadPrc");
  if (download == nullptr) return not_in_build("DownloadPrc");
  auto prc = std::make_unique<TPrcInfo>();
  int32_t err = errZero;
  {
    ProgressBar bar(o.progress);
    bar.attach(session.handle());
    if (!download(session.handle(), prc.get(), &err)) return device_error("downloading the track", err);
  }
  // The device carries the number of track points in the header's Gain field.
  const int points = prc->Gain < 0 ? 0 : (prc->Gain > MAX_PRC_POINTS ? MAX_PRC_POINTS : prc->Gain);
  JsonWriter j;
  j.begin_record(1).field("type", "track");
  TPrcInfoHeader header{};
  // Copies only the leading bytes of the track, which lets header_json work on the header type. A
  // field inserted into one struct but not the other would shift the values after it.
  std::memcpy(&header, prc.get(), sizeof header);  // TPrcInfo starts with the same fields
  header_json(j, header);
  // This is the limited count, while the header's "gain" shows the raw field: a Gain of -1 appears
  // there as -1 and here as 0 points.
  j.field("num_points", points).key("points").begin_array();
  for (int i = 0; i < points; ++i) {
    const TPrcPoint& p = prc->PrcPoint[i];
    j.begin_object()
        .field("n", p.n)
        .field("time_s", p.Time)
        .field("azimuth_deg", p.Az)
        .field("elevation_deg", p.El)
        .field("velocity_mps", p.Vel)
        .field("fft_index", p.FFTindex)
        .field("peak", p.PeakVal)
        .field("snr", p.PeakSNR)
        .field("flags", p.Flags)
        .field("buffer_index", p.BufIndex)
        .end_object();
  }
  j.end_array().end_object();
  // Failing to save the record ends with the same exit code as a device failure.
  return write_output(o, j.text() + "\n") ? kExitOk : kExitDevice;
}

int run_club(Session& session, const Options& o) {
  if (o.words.size() != 1 || o.words[0] != "download") return usage_error("club wants download [-o FILE]");
  const auto download = find_export_as<DownloadClubFn>("DownloadClub");
  if (download == nullptr) return not_in_build("DownloadClub");
  auto club = std::make_unique<TClubPrcInfo>();
  int32_t err = errZero;
  {
    ProgressBar bar(o.progress);
    bar.attach(session.handle());
    if (!download(session.handle(), club.get(), &err)) return device_error("downloading the club data", err);
  }
  // The count comes from the device and bounds the loop over ClubPrc, so it is held between 0 and
  // MAX_CLUB_PRC_POINTS: -3 becomes 0, and one above the maximum becomes the maximum.
  const int points = club->NumClubPrcPoints < 0 ? 0
                     : club->NumClubPrcPoints > MAX_CLUB_PRC_POINTS ? MAX_CLUB_PRC_POINTS
                                                                    : club->NumClubPrcPoints;
  JsonWriter j;
  j.begin_record(1)
      .field("type", "club")
      .field("flags", club->Flags)
      .field("speed_mps", club->ClubSpeed)
      .field("speed_after_mps", club->PostClubSpeed)
      .field("strike_direction_deg", club->StrikeDir)
      .field("attack_angle_deg", club->AttackAngle)
      .field("face_angle_deg", club->FaceAngle)
      .field("effective_loft_deg", club->EffectiveLoft)
      .field("smash_factor", club->SmashFactor)
      .field("dcor", club->DCOR)
      .field("num_points", points)
      .key("points")
      .begin_array();
  for (int i = 0; i < points; ++i) {
    const TClubPrcPoint& p = club->ClubPrc[i];
    j.begin_object()
        .field("n", p.n)
        .field("time_s", p.Time)
        .field("azimuth_deg", p.Az)
        .field("elevation_deg", p.El)
        .field("raw_speed_mps", p.RawSpeed)
        .field("speed_mps", p.TrueSpeed);
    const float xyz[3] = {p.X, p.Y, p.Z};
    // Writes the three coordinates as one array in the order X, Y, Z, then closes the object
    // opened for this point.
    j.numbers("position_m", xyz, 3).end_object();
  }
  j.end_array().end_object();
  return write_output(o, j.text() + "\n") ? kExitOk : kExitDevice;
}

int run_firmware(Session& session, const Options& o) {
  if (o.words.size() != 2 || o.words[0] != "write") return usage_error("firmware wants write [--avr] IMAGE [--info TEXT]");
  std::vector<uint8_t> image;
  std::string error;
  // The image is loaded in full before the write begins, so a file that cannot be read, is empty
  // or is too large never starts a write.
  if (!read_image(o.words[1], image, error)) return usage_error(error);
  const char* name = o.avr ? "WriteAVRFirmware" : "WriteFirmware";
  const auto write = find_export_as<WriteFirmwareFn>(name);
  if (write == nullptr) return not_in_build(name);
  const char* unit = o.avr ? "microcontroller" : "signal processor";
  int32_t err = errZero;
  // Declared outside the block so that the bar is gone before any outcome is printed.
  bool ok = false;
  {
    ProgressBar bar(o.progress);
    bar.attach(session.handle());
    ok = write(session.handle(), image.data(), static_cast<int32_t>(image.size()), o.info.c_str(), &err) != 0;
  }
  // A stopped write is told apart by errAbort and gets its own message in place of the device
  // error, since the unit may be left without a complete application.
  if (!ok && err == errAbort) {
    std::fprintf(stderr,
                 "quellon: firmware write stopped before the end. The %s may be left in its boot manager without a "
                 "complete application: write the image again before using the radar.\n",
                 unit);
    return kExitDevice;
  }
  if (!ok) {
    // Its return value is not used, because a second line about the unit's state has to follow
    // before the command returns.
    device_error("writing the firmware", err);
    std::fprintf(stderr, "quellon: the %s may be left in its boot manager: write the image again.\n", unit);
    return kExitDevice;
  }
  // Said also when stderr is no terminal: a script's log shows the outcome.
  std::fprintf(stderr, "firmware written: %zu bytes to the %s\n", image.size(), unit);
  return kExitOk;
}

}  // namespace quellon_tool
