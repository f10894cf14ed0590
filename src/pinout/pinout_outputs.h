#pragma once
#include <QByteArray>
#include <QString>

#include "pinout/pinout_model.h"
#include "pinout/pinout_overlay.h"

// What the pinout tab and the command-line export share on the way to their
// files: offered names, the configuration the panes complete, the overlay
// of a chip state and the one way a file is put in place.
namespace PinoutOutputs {

// Characters that cannot stand in a file name (/ \ : * ? " < > | and
// control characters) become "_"; chip names come from external libraries.
QString safeFileName(const QString& name);
// Offered names: "<chip>_<package>" with blanks as "_" (overlay adds
// "_evb"); the picture keeps the blanks.
QString overlayFileName(const QString& chip, const QString& packaging);
QString pdfFileName(const QString& chip, const QString& packaging);
QString pictureFileName(const QString& chip, const QString& packaging);
// path with suffix (".pdf") appended unless it already ends in it, in any
// letter case.
QString withSuffix(const QString& path, const QString& suffix);

// The entries the configuration pane settles when it shows a chip's
// groups: a selected function that has a settings row but no entry gets
// the row's default entry; the entry of a function no longer selected is
// dropped. True when cfg changed.
bool completePaneCfg(const PinoutChipData& d, PinsCfg& cfg);

OverlayText overlayText(const PinoutChipData& d, int year = -1);

// Writes bytes to a temporary file beside path and renames it over path
// only when everything was written; on failure the old file stays and
// why tells the reason. A path that is (or links to) anything but a
// regular file is refused.
bool saveFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Overlay text of the chip state as UTF-8; false (with the reason) when it
// cannot be made.
bool overlayBytes(const PinoutChipData& d, QByteArray* bytes, QString* why = nullptr);
// Overlay of the chip state to path; false (with the reason) when the
// overlay cannot be made or written.
bool savePinoutOverlay(const QString& path, const PinoutChipData& d, QString* why = nullptr);

} // namespace PinoutOutputs
