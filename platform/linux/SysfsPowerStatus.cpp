#include "platform/linux/SysfsPowerStatus.h"

#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace platform {

namespace {

// Supply attribute files are small; anything beyond this is not one.
constexpr qint64 kAttributeLimit = 4096;

bool readText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kAttributeLimit);
    if (file.error() != QFileDevice::NoError)
        return false;
    *text = QString::fromUtf8(bytes).trimmed();
    return true;
}

// A missing attribute is not an error (drivers offer different sets); one that exists but cannot be
// read or is not a number is.
enum class Value
{
    Missing,
    Read,
    Broken
};

Value readNumber(const QString &path, double *number)
{
    if (!QFile::exists(path))
        return Value::Missing;
    QString text;
    if (!readText(path, &text))
        return Value::Broken;
    bool ok = false;
    *number = text.toDouble(&ok);
    return ok && *number >= 0 ? Value::Read : Value::Broken;
}

// Sums of one unit family (energy in µWh with power in µW, or charge in µAh with current in µA).
struct Sums
{
    double now = 0;
    double full = 0;
    double rate = 0;
    int batteries = 0;
};

// Adds one battery's "<unit>_now", "<unit>_full" and rate; false when a value is broken.
bool addBattery(const QString &folder, const QString &unit, const QString &rateName, Sums *sums, bool *has)
{
    double now = 0, full = 0, rate = 0;
    const Value nowValue = readNumber(folder + unit + QStringLiteral("_now"), &now);
    const Value fullValue = readNumber(folder + unit + QStringLiteral("_full"), &full);
    const Value rateValue = readNumber(folder + rateName, &rate);
    if (nowValue == Value::Broken || fullValue == Value::Broken || rateValue == Value::Broken)
        return false;
    *has = nowValue == Value::Read && fullValue == Value::Read && full > 0;
    if (*has) {
        sums->now += now;
        sums->full += full;
        sums->rate += rate;
        ++sums->batteries;
    }
    return true;
}

struct Batteries
{
    Sums energy;
    Sums charge;
    double capacity = 0;
    int withCapacity = 0;
    int count = 0;
    bool discharging = false;
};

bool readBattery(const QString &folder, Batteries *batteries)
{
    QString scope;
    // A battery of a device (a wireless mouse) does not power the computer.
    if (readText(folder + QStringLiteral("scope"), &scope) && scope == QLatin1String("Device"))
        return true;
    ++batteries->count;
    QString status;
    if (readText(folder + QStringLiteral("status"), &status) && status == QLatin1String("Discharging"))
        batteries->discharging = true;
    bool hasEnergy = false, hasCharge = false;
    if (!addBattery(folder, QStringLiteral("energy"), QStringLiteral("power_now"), &batteries->energy,
                    &hasEnergy))
        return false;
    if (!hasEnergy && !addBattery(folder, QStringLiteral("charge"), QStringLiteral("current_now"),
                                  &batteries->charge, &hasCharge))
        return false;
    double capacity = 0;
    const Value capacityValue = readNumber(folder + QStringLiteral("capacity"), &capacity);
    if (capacityValue == Value::Read) {
        batteries->capacity += capacity;
        ++batteries->withCapacity;
    }
    // A battery that tells nothing about its charge cannot be read.
    return hasEnergy || hasCharge || capacityValue == Value::Read;
}

int percentOf(double now, double full)
{
    return qBound(0, int(std::lround(100.0 * now / full)), 100);
}

void summarise(const Batteries &batteries, PowerReading *reading)
{
    // One unit family must cover every battery, or the sum would mix units.
    const Sums *sums = nullptr;
    if (batteries.energy.batteries == batteries.count)
        sums = &batteries.energy;
    else if (batteries.charge.batteries == batteries.count)
        sums = &batteries.charge;
    if (sums)
        reading->percentage = percentOf(sums->now, sums->full);
    else if (batteries.withCapacity > 0)
        reading->percentage = qBound(0, int(std::lround(batteries.capacity / batteries.withCapacity)), 100);
    else
        reading->percentage = 255;
    reading->secondsLeft = -1;
    if (sums && batteries.discharging && sums->rate > 0)
        reading->secondsLeft = int(std::lround(sums->now / sums->rate * 3600.0));
}

} // namespace

SysfsPowerStatus::SysfsPowerStatus(const QString &root)
    : mvFolder(QDir(root).filePath(QStringLiteral("sys/class/power_supply")))
{
}

bool SysfsPowerStatus::read(PowerReading *reading) const
{
    const QDir folder(mvFolder);
    if (!folder.exists() || !folder.isReadable())
        return false;
    bool mainsOnline = false;
    Batteries batteries;
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString supply = folder.filePath(name) + '/';
        QString type;
        if (!readText(supply + QStringLiteral("type"), &type))
            return false;
        if (type == QLatin1String("Battery")) {
            if (!readBattery(supply, &batteries))
                return false;
        } else if (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"))) {
            QString online;
            if (!readText(supply + QStringLiteral("online"), &online))
                return false;
            mainsOnline = mainsOnline || online == QLatin1String("1");
        }
    }
    PowerReading result;
    if (batteries.count > 0) {
        result.pluggedIn = mainsOnline;
        summarise(batteries, &result);
    }
    *reading = result;
    return true;
}

std::unique_ptr<PowerStatus> createPowerStatus()
{
    return std::make_unique<SysfsPowerStatus>(systemRoot());
}

} // namespace platform
