/*
 * Builds the help section that lists the values of each list parameter. ListValuesHelp sets up one
 * group for each list, with the input types once per model, and Items turns a group into one
 * comma-separated string. Items uses no-break spaces to steer the wrapping, and ListValuesHelp
 * turns them back into plain ones at the end.
 */
#include "ctl/listvalueshelp.h"

#include <QStringList>

#include "ctl/helptext.h"
#include "protocol/inputtypes.h"
#include "protocol/listtexts.h"

namespace tq::ctl {

namespace {

// The column where the items start; at a width of 80 they have 60 columns beside the labels.
constexpr int kColumn = 20;
// Holds an item's words together through the wrapping.
constexpr QChar kKeep(0x00A0);

// Each item held together where it fits in the `room` beside the labels.
QString Items(RegisterId id, int model, int room) {
    const QStringList texts = ListTexts(id, model);
    const QStringList names = ListNames(id, model);
    QStringList items;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // An input type's code depends on the model and is looked up by position; in the other
        // lists the position is the code.
        const int code = id == RegisterId::InputType ? InputTypeCodeAt(model, static_cast<int>(i))
                                                     : static_cast<int>(i);
        QString item = names.at(i);
        // A text that differs from the name in case alone is left out, so "None" beside "none" is
        // not shown twice.
        if (names.at(i).compare(texts.at(i), Qt::CaseInsensitive) != 0)
            item += QStringLiteral(" = ") + texts.at(i);
        item += QStringLiteral(" (%1),").arg(code);
        // An item wider than the room keeps its plain spaces, since it has to break somewhere.
        if (DisplayWidth(item) <= room) item.replace(QLatin1Char(' '), kKeep);
        items << item;
    }
    QString all = items.join(QLatin1Char(' '));
    all.chop(1);  // the last item's comma
    return all;
}

}  // namespace

QString ListValuesHelp(int width) {
    struct Group {
        QString label;
        RegisterId id;
        int model;
    };
    // Model -1 marks the lists that are the same for every model.
    QList<Group> groups{
        {QStringLiteral("baud"), RegisterId::BaudCode, -1},
        {QStringLiteral("stop-bits"), RegisterId::StopBitsCode, -1},
        {QStringLiteral("parity"), RegisterId::ParityCode, -1},
        {QStringLiteral("enableN"), RegisterId::ChannelEnable, -1},
        {QStringLiteral("relayN.mode"), RegisterId::RelayMode, -1},
        {QStringLiteral("relayN.source"), RegisterId::RelayInputSource, -1},
    };
    for (int model = 0; model < ModelCount; ++model)
        groups.append({QStringLiteral("typeN, --model %1").arg(ModelName(model).right(1)),
                       RegisterId::InputType, model});
    QString text = Wrapped(
        QStringLiteral("List values: the ASCII name = the window's text (the code). get shows "
                       "the text and the code, get --json the code with the text and the name "
                       "beside it; set takes the name, the text or #code."),
        width);
    for (const Group& g : groups)
        text += HelpEntry(QStringLiteral("  ") + g.label, Items(g.id, g.model, width - kColumn),
                          kColumn, width);
    // Must come after the wrapping, which would otherwise break inside items; the printed text can
    // then be copied with ordinary spaces.
    return text.replace(kKeep, QLatin1Char(' '));
}

}  // namespace tq::ctl
