#pragma once

#include <QString>

// Every table and column the program reads or writes, named once. The stored names are pinyin or
// Chinese and must stay as they are (report templates and older databases use them); the program
// says what each one holds. The schema (schema.cpp) creates them; nothing else writes a name as text.
namespace cbc::tables {

using namespace Qt::StringLiterals;

// Case records: one a patient visit, keyed by the auto-number no.
namespace CaseRecord {
inline const QString table = u"x"_s;
inline const QString key = u"no"_s;
inline const QString name = u"name"_s;
inline const QString sex = u"sex"_s;
inline const QString age = u"age"_s;
inline const QString date = u"date"_s;               // the examination day
inline const QString department = u"keshi"_s;        // 科室
inline const QString doctor = u"jianchayisheng"_s;   // 医生
inline const QString bed = u"chaoshenghao"_s;        // 床号
inline const QString testNumber = u"PatientID"_s;    // 检验号
inline const QString caseNumber = u"blh"_s;          // 病历号
inline const QString sampleType = u"yongyao"_s;      // 样本类型
} // namespace CaseRecord

// Result sets: one a received sample, with its three histogram texts.
namespace ResultSet {
inline const QString table = u"shuju"_s;
inline const QString key = u"id"_s;
inline const QString caseRecord = u"hao"_s; // the case record's no, as text
inline const QString rbc = u"RBC"_s;
inline const QString plt = u"PLT"_s;
inline const QString wbc = u"WBC"_s;
inline const QString sampleId = u"id2"_s;
inline const QString date = u"riqi"_s;
inline const QString note = u"name1"_s;
inline const QString storedBy = u"stored_by"_s;     // the user signed in when the import stored it
inline const QString reviewedBy = u"reviewed_by"_s; // null until reviewed, and again after a correction
inline const QString reviewedAt = u"reviewed_at"_s; // "yyyy-MM-dd HH:mm:ss", local time
inline const QString qcOutOfControl = u"qc_out_of_control"_s; // 1: stored while a control rejection stood
inline const QString releasedAt = u"released_at"_s; // first queued for the hospital's system; null before
inline const QString critical = u"critical"_s; // "未通知" while critical values wait to be told, then "已通知"; null: none
inline const QString criticalToldTo = u"critical_told_to"_s; // who was told of its critical values; null until then
inline const QString criticalToldAt = u"critical_told_at"_s; // "yyyy-MM-dd HH:mm:ss", local time
inline const QString criticalToldBy = u"critical_told_by"_s; // the user who told them
} // namespace ResultSet

// Result items: 20 a result set, in catalogue order by their auto-number ID.
namespace ResultItem {
inline const QString table = u"bl_suju"_s;
inline const QString key = u"ID"_s;
inline const QString resultSet = u"hao"_s; // the result set's id, as text
inline const QString code = u"name"_s;
inline const QString name = u"name1"_s;   // the Chinese name
inline const QString value = u"jiegou"_s;
inline const QString flag = u"fx"_s;      // "↑", "↓" or null
inline const QString unit = u"danwei"_s;
inline const QString range = u"fanwei"_s; // the reference range text the flag was judged by
} // namespace ResultItem

// The settings row: the only row of reportname.
namespace Settings {
inline const QString table = u"reportname"_s;
inline const QString key = u"ID"_s;
inline const QString hospital = u"hospital"_s;
inline const QString title = u"reportname"_s;
inline const QString logo = u"icon"_s;
inline const QString serialPort = u"coma1"_s;
inline const QString markerPrefix = u"markerprefix"_s;
inline const QString backupFolder = u"backupdir"_s;
inline const QString printUnreviewed = u"print_unreviewed"_s; // 1: an unreviewed report prints without the mark
inline const QString sendUnreviewed = u"hl7_without_review"_s; // 1: results go out when stored, not when reviewed
inline const QString hl7Host = u"hl7_host"_s;     // the hospital system's MLLP listener; empty: none
inline const QString hl7Port = u"hl7_port"_s;
inline const QString hl7Folder = u"hl7_folder"_s; // instead of a listener: one .hl7 file a message
} // namespace Settings

// Users.
namespace User {
inline const QString table = u"mima"_s;
inline const QString key = u"ID"_s;
inline const QString name = u"姓名"_s;
inline const QString password = u"密码"_s; // an argon2id hash
inline const QString rights = u"权限"_s;
inline const QString staffNumber = u"gonghao"_s;
} // namespace User

// Reference bounds: one row a catalogue parameter, in catalogue order by ID.
namespace Range {
inline const QString table = u"mb"_s;
inline const QString key = u"ID"_s;
inline const QString code = u"bioati"_s;
inline const QString lower = u"vv"_s;
inline const QString upper = u"max"_s;
} // namespace Range

// Reference ranges by parameter code, sex and age span, with optional critical bounds. Bounds and age
// limits are kept as typed ("4.0", "28d"); empty sex or age limit: any.
namespace PatientRange {
inline const QString table = u"cbcdesk_ranges"_s;
inline const QString key = u"id"_s;
inline const QString code = u"code"_s;
inline const QString sex = u"sex"_s;
inline const QString ageFrom = u"age_from"_s; // inclusive
inline const QString ageTo = u"age_to"_s;     // exclusive
inline const QString low = u"low"_s;
inline const QString high = u"high"_s;
inline const QString criticalLow = u"critical_low"_s;
inline const QString criticalHigh = u"critical_high"_s;
} // namespace PatientRange

// The delta check: per parameter code, the largest plausible change of a patient's value against the
// previous result set within a number of days. Kept as typed.
namespace DeltaLimit {
inline const QString table = u"cbcdesk_delta"_s;
inline const QString key = u"id"_s;
inline const QString code = u"code"_s;
inline const QString maxChange = u"max_change"_s;
inline const QString days = u"days"_s;
} // namespace DeltaLimit

// The change history: one row a changed field.
namespace History {
inline const QString table = u"cbcdesk_history"_s;
inline const QString key = u"id"_s;
inline const QString changedAt = u"changed_at"_s;
inline const QString user = u"user_name"_s;
inline const QString changedTable = u"table_name"_s;
inline const QString rowKey = u"row_key"_s;
inline const QString field = u"field"_s;
inline const QString kind = u"change_kind"_s;
inline const QString oldText = u"old_text"_s;
inline const QString newText = u"new_text"_s;
} // namespace History

// Control lots: one a control material of one level; its runs carry its sample number.
namespace ControlLot {
inline const QString table = u"cbcdesk_qc_lot"_s;
inline const QString key = u"id"_s;
inline const QString name = u"name"_s;
inline const QString lot = u"lot_no"_s; // the levels of one material share it
inline const QString level = u"level"_s;
inline const QString sampleNo = u"sample_no"_s;
inline const QString expiry = u"expiry"_s; // "yyyy-MM-dd", the last day of use
} // namespace ControlLot

// The target mean and SD of one parameter of a control lot.
namespace ControlTarget {
inline const QString table = u"cbcdesk_qc_target"_s;
inline const QString key = u"id"_s;
inline const QString lot = u"lot_id"_s;
inline const QString code = u"code"_s; // as the result items store it
inline const QString mean = u"mean"_s;
inline const QString sd = u"sd"_s;
} // namespace ControlTarget

// Control runs: a result set received with a lot's sample number, held apart from the case records.
namespace ControlRun {
inline const QString table = u"cbcdesk_qc_run"_s;
inline const QString key = u"id"_s;
inline const QString lot = u"lot_id"_s;
inline const QString resultSet = u"result_set_id"_s;
inline const QString receivedAt = u"received_at"_s; // "yyyy-MM-dd HH:mm:ss", local time
inline const QString storedBy = u"stored_by"_s;
inline const QString rules = u"rules"_s;             // "WBC 1-3s; HGB 2-2s": the rules it broke
inline const QString outOfControl = u"out_of_control"_s; // 1: 失控, a rejection rule was broken
inline const QString action = u"action_id"_s;          // the corrective action that answered it
} // namespace ControlRun

// Corrective actions taken after a control rejection.
namespace CorrectiveAction {
inline const QString table = u"cbcdesk_qc_action"_s;
inline const QString key = u"id"_s;
inline const QString takenAt = u"taken_at"_s; // "yyyy-MM-dd HH:mm:ss", local time
inline const QString user = u"user_name"_s;
inline const QString text = u"action_text"_s;
} // namespace CorrectiveAction
// The messages for the hospital's system, waiting to be delivered or refused by it. A message the
// receiving system accepted is removed.
namespace Outbox {
inline const QString table = u"cbcdesk_outbox"_s;
inline const QString key = u"id"_s;
inline const QString controlId = u"control_id"_s; // MSH-10, the same at every sending
inline const QString resultSet = u"result_set"_s; // the result set's id, as text
inline const QString status = u"result_status"_s; // "F", or "C" for a correction
inline const QString message = u"message"_s;      // the whole message, UTF-8 text
inline const QString state = u"state"_s;          // "waiting" or "refused"
inline const QString createdAt = u"created_at"_s; // "yyyy-MM-dd HH:mm:ss", local time
inline const QString attempts = u"attempts"_s;    // sendings that got no answer
inline const QString reason = u"reason"_s;        // the refusal, or why the last sending failed
} // namespace Outbox

// Every one- and two-character piece of each case record's name, with its examination day: the index
// of the name search. Triggers on x keep it, in the transaction of each write.
namespace NamePiece {
inline const QString table = u"cbcdesk_name_piece"_s;
inline const QString piece = u"piece"_s;     // lower-cased; empty for a name too long to be cut up
inline const QString date = u"date"_s;       // the record's examination day
inline const QString caseRecord = u"no"_s;   // the case record's no
} // namespace NamePiece

// The numbers 1 to the longest name cut into pieces: where each piece of a name starts.
namespace NamePosition {
inline const QString table = u"cbcdesk_name_position"_s;
inline const QString position = u"n"_s;
} // namespace NamePosition

// The schema's version number.
namespace SchemaVersion {
inline const QString table = u"cbcdesk_schema"_s;
inline const QString version = u"version"_s;
} // namespace SchemaVersion

} // namespace cbc::tables
