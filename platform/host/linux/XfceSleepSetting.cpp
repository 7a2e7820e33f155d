/*
 * Reads the Xfce power manager's idle sleep delay from the channel's XML file, held by a
 * ConfigFileWatch that also calls `changed` back. minutes picks the battery or AC property path,
 * and integerProperty finds that property by walking the nested property elements. A missing
 * value, 0 and kOldNever all read as 0, and larger values are clamped to INT_MAX.
 */
#include "platform/host/linux/XfceSleepSetting.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <climits>
#include <optional>

#include "platform/host/linux/ConfigFileWatch.h"
#include "platform/host/linux/LinuxFiles.h"

namespace {
constexpr const char* kChannel = "xfce4-power-manager";
constexpr int kOldNever = 14;

// The value of the integer property at `path` ("/xfce4-power-manager/...")
// in the channel file `xml`; empty when missing, of another type, or the file
// is not a channel file.
std::optional<unsigned long long> integerProperty(const std::string& xml, const QString& path)
{
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    QStringList names;  // the property path down to the element being read
    bool inChannel = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = reader.attributes();
            // A channel element counts only at the top level, where names is empty. Its name
            // attribute decides whether the properties inside are read; under any other channel
            // inChannel stays false, so each property is skipped whole.
            if (reader.name() == QLatin1String("channel") && names.isEmpty()) {
                inChannel = attributes.value(QLatin1String("name")) == QLatin1String(kChannel);
                continue;
            }
            // skipCurrentElement consumes the element with all its descendants, so their end tags
            // never reach the EndElement branch, and names stays balanced.
            if (!inChannel || reader.name() != QLatin1String("property")) {
                reader.skipCurrentElement();
                continue;
            }
            names << attributes.value(QLatin1String("name")).toString();
            // Example: <property name="xfce4-power-manager"><property name="inactivity-on-ac" …>
            // makes names ["xfce4-power-manager", "inactivity-on-ac"], joined
            // "/xfce4-power-manager/inactivity-on-ac". A property that does not match stays in
            // names until its end tag, so its children's paths include it.
            if (QLatin1Char('/') + names.join(QLatin1Char('/')) != path)
                continue;
            const auto type = attributes.value(QLatin1String("type"));
            const bool integer = type == QLatin1String("int") || type == QLatin1String("uint") ||
                                 type == QLatin1String("int64") || type == QLatin1String("uint64");
            bool ok = false;
            // Text that is not a plain unsigned number, such as "-1", fails here and gives
            // nullopt. The first property with the path decides; later ones are never looked at.
            const qulonglong value = attributes.value(QLatin1String("value")).toULongLong(&ok);
            return integer && ok ? std::optional<unsigned long long>(value) : std::nullopt;
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("property")) {
            if (!names.isEmpty())
                names.removeLast();
        }
    }
    // Also reached on malformed XML, since atEnd turns true once the reader has an error.
    return std::nullopt;
}
}  // namespace

XfceSleepSetting::XfceSleepSetting(std::function<void()> changed)
{
    file_ = std::make_unique<ConfigFileWatch>(
        std::vector<std::string>{LinuxFiles().preferencesFolder() +
                                 "/xfce4/xfconf/xfce-perchannel-xml/xfce4-power-manager.xml"},
        std::move(changed));
}

XfceSleepSetting::~XfceSleepSetting() = default;

int XfceSleepSetting::minutes(bool onBattery) const
{
    const QString path = onBattery ? QStringLiteral("/xfce4-power-manager/inactivity-on-battery")
                                   : QStringLiteral("/xfce4-power-manager/inactivity-on-ac");
    // Without content, an empty document is parsed, which finds no property and so gives 0.
    const auto value = integerProperty(file_->content(0).value_or(""), path);
    if (!value || *value == 0 || *value == kOldNever)
        return 0;
    // Example: 5000000000 reads as INT_MAX.
    return *value > INT_MAX ? INT_MAX : static_cast<int>(*value);
}
