/*
 * Holds the main window's command table and turns it into QActions. Specs builds the table once,
 * in menu order. The TBidActions constructor makes one action per entry, parented to the given
 * owner, and derives its status tip and tool tip from the entry's hint. It also sets the shortcut
 * and an icon looked up in the resources, then indexes the action by name for operator[] and
 * action. all returns the same actions in table order.
 */
#include "BidActions.h"

#include "BidApplication.h"

#include <QAction>
#include <QFile>
#include <QIcon>

namespace {

// Wraps a UTF-16 literal in a QString so the table entries can be written as u"..." text.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

const QList<TCommandSpec> &TBidActions::Specs()
{
    // A function-local static, built on the first call and shared by every later call. Each entry
    // is name, caption, hint, shortcut. An empty hint is derived from the caption by the
    // constructor, and "-" means no status tip.
    static const QList<TCommandSpec> specs = {
        // 系统
        {"actNewBidPrj", u(u"新建标书项目..."), {}, {}},
        {"actSaveBox", u(u"保存标书箱"), u(u"保存箱"), {}},
        {"actUserManage", u(u"用户管理..."), {}, {}},
        {"actChangePW", u(u"修改密码..."), {}, {}},
        {"actOleToolbar", u(u"显示编辑工具条"), {}, QStringLiteral("Ctrl+T")},
        {"actSetSystem", u(u"系统设置..."), {}, {}},
        {"actSetBidStyle", u(u"设置标书格式..."), {}, {}},
        {"actCreateBidDoc", u(u"生成标书文档..."), {}, {}},
        {"actCheckBid", u(u"标书检查..."), {}, {}},
        {"actExportBid", u(u"导出标书..."), {}, {}},
        {"actExportPdf", u(u"导出PDF..."), {}, {}},
        {"actPackBid", u(u"标书存档"), {}, {}},
        {"actPageSetup", u(u"页面设置..."), {}, {}},
        {"actPrintSet", u(u"打印..."), u(u"打印设置"), {}},
        {"actExit", u(u"退出"), {}, {}},
        // 节点编辑
        {"actCut", u(u"节点剪切"), {}, QStringLiteral("Ctrl+X")},
        {"actCopy", u(u"节点复制"), {}, QStringLiteral("Ctrl+C")},
        {"actPaste", u(u"节点粘贴"), {}, QStringLiteral("Ctrl+V")},
        {"actDelete", u(u"节点删除"), {}, QStringLiteral("Del")},
        {"actShare", u(u"节点共享"), {}, QStringLiteral("Ctrl+S")},
        {"actNoShare", u(u"取消共享"), {}, QStringLiteral("Ctrl+N")},
        {"actRevert", u(u"节点还原"), {}, QStringLiteral("Ctrl+R")},
        {"actNewTitle", u(u"新建同级标题"), {}, QStringLiteral("Ins")},
        {"actNewChildTitle", u(u"新建下级标题"), {}, QStringLiteral("Ctrl+Ins")},
        {"actRenameTitle", u(u"标题更名"), {}, QStringLiteral("F2")},
        {"actUpgrade", u(u"升级    Ctrl+←"), u(u"升级"), {}},
        {"actDegrade", u(u"降级    Ctrl+→"), u(u"降级"), {}},
        {"actMoveUp", u(u"上移    Ctrl+↑"), u(u"上移"), {}},
        {"actMoveDown", u(u"下移    Ctrl+↓"), u(u"下移"), {}},
        {"actNodeInfo", u(u"节点属性..."), {}, QStringLiteral("Ctrl+I")},
        // 资源
        {"actNewWordFile", u(u"新建Word文件"), QStringLiteral("-"), QStringLiteral("Ctrl+W")},
        {"actNewExcelFile", u(u"新建Excel文件"), QStringLiteral("-"), QStringLiteral("Ctrl+E")},
        {"actHangup", u(u"挂接资源文件..."), {}, QStringLiteral("F3")},
        {"actHangDir", u(u"挂接目录结构和文件..."), QStringLiteral("-"), {}},
        {"actSplitDocFile", u(u"拆分Word文档..."), {}, {}},
        {"actImportOld", u(u"导入旧版标书..."), u(u"导入旧版标书项目..."), {}}, // menu text; caption and hint "导入旧版标书项目..."
        {"actSearch", u(u"查询标书..."), {}, QStringLiteral("F4")},
        {"actSaveAsTemp", u(u"存为标书模板..."), {}, {}},
        {"actTempManage", u(u"模板管理器..."), {}, {}},
        {"actSortByTime", u(u"按时间分类"), {}, {}},
        {"actSortByPrjLX", u(u"按类型分类"), {}, {}},
        {"actClearBox", u(u"清空回收箱"), u(u"清空"), {}},
        {"actInsertPicToFile", u(u"插入图片到当前文档"), {}, {}},
        // 标书工具
        {"actCalculateYS", u(u"施工临时用水计算..."), {}, {}},
        {"actCalculateYD", u(u"施工临时用电计算..."), {}, {}},
        {"actRSManage", u(u"编制项目主要人员计划表..."), {}, {}},
        {"actSBManage", u(u"编制拟投入机械设备计划表..."), {}, {}},
        {"actOrgChart", u(u"绘制项目组织机构图"), {}, {}},
        {"actImportQuarix", u(u"导入KavioQuarix数据..."), {}, {}},
        {"actImportTPrj", u(u"导入Kavio项目管理数据..."), {}, {}},
        {"actCalcBestBid", u(u"测算最佳标价..."), {}, {}},
        // 标书帮助
        {"actHelp", u(u"目录和索引..."), {}, QStringLiteral("F1")},
        {"actAbout", u(u"关于..."), {}, {}},
        // picture menu
        {"actSaveAsPic", u(u"图片另存为..."), QStringLiteral("-"), {}},
    };
    return specs;
}

TBidActions::TBidActions(QObject *owner)
{
    // Registers the resources before the loop, because the icon lookups below use QFile::exists on
    // resource paths.
    InitAppResources();
    for (const TCommandSpec &spec : Specs()) {
        auto *action = new QAction(spec.caption, owner);
        const QString name = QString::fromLatin1(spec.name);
        action->setObjectName(name);
        // Hint rules traced: "节点属性..." with an empty hint becomes "节点属性"; "升级    Ctrl+←" with hint
        // "升级" keeps "升级"; "图片另存为..." with hint "-" gets an empty status tip.
        QString hint = spec.hint;
        if (hint.isEmpty()) {
            hint = spec.caption;
            if (hint.endsWith(QStringLiteral("...")))
                hint.chop(3);
        } else if (hint == u"-") {
            hint.clear();
        }
        action->setStatusTip(hint);
        // Without a status tip, the tool tip falls back to the full caption, trailing "..."
        // included.
        action->setToolTip(hint.isEmpty() ? spec.caption : hint);
        // The shortcut text is parsed in portable form ("Ctrl+X"); an empty entry leaves the
        // action without a shortcut.
        if (!spec.shortcut.isEmpty())
            action->setShortcut(QKeySequence(spec.shortcut));
        // Two icon file names are tried: the full object name first, then the name without its
        // first three characters. For example, "actCut" tries actCut.svg, then Cut.svg. No icon is
        // set when neither file exists.
        const QString icon = QStringLiteral(":/icons/actions/") + name.mid(3) + QStringLiteral(".svg");
        const QString iconFull = QStringLiteral(":/icons/actions/") + name + QStringLiteral(".svg");
        if (QFile::exists(iconFull))
            action->setIcon(QIcon(iconFull));
        else if (QFile::exists(icon))
            action->setIcon(QIcon(icon));
        // A repeated name would replace the earlier action in the hash, while both would stay in
        // m_list.
        m_actions.insert(name, action);
        m_list.append(action);
    }
}

QAction *TBidActions::operator[](const char *name) const
{
    // An unknown name gives a null pointer, QHash::value's default.
    return m_actions.value(QString::fromLatin1(name));
}
