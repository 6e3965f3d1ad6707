/*
 * Answers a request for one lesson's built-in words with a read-only view of tables fixed at
 * compile time. One index table joins the lesson arrays, and builtin_lesson_words, the only
 * function here, turns a lesson number into a place in that index. Nothing is allocated or changed
 * at run time, so there is no setup call, calls may come in any order, and a returned view stays
 * valid for the whole run. Lesson numbers count the arrays from 1 and do not follow the textbook's
 * headings: number 3 is the array headed Lesson1.
 */
#include "content/word_list.hpp"

#include <array>

// The built-in vocabulary: one array per lesson, in the textbook's order.
//
// Each entry is {meaning, English word, reading}. Meanings are what a
// first-year textbook glosses the word as; alternatives are separated by
// "、", notes go in ASCII parentheses and "～" stands for another word.
// Every meaning and every English word is unique across all lessons, because
// answers are judged by comparing texts. Meanings stay within 16 characters,
// the width of the results log column.
//
// Readings render the English sound rather than the usual loanword: a
// diphthong ends in ウ ("ホウム") or イ ("ネイム"), and "v" is written with ヴ.

namespace soramina {
namespace {

// One word a line, as the textbook lists them.
// clang-format off

// Let's Start (1)
constexpr WordEntry lesson01[] = {
    {u"かばん", u"bag", u"バッグ"},
    {u"箱", u"box", u"ボックス"},
    {u"猫(ネコ)", u"cat", u"キャット"},
    {u"カップ", u"cup", u"カップ"},
    {u"机", u"desk", u"デスク"},
    {u"皿、料理", u"dish", u"ディッシュ"},
    {u"鍵(カギ)", u"key", u"キー"},
    {u"ペン", u"pen", u"ペン"},
    {u"本", u"book", u"ブック"},
    {u"ケーキ", u"cake", u"ケイク"},
    {u"いす", u"chair", u"チェア"},
    {u"ノート", u"notebook", u"ノウトブック"},
    {u"テーブル", u"table", u"テイブル"},
    {u"管、チューブ", u"tube", u"テューブ"},
};

// Let's Start (2)
constexpr WordEntry lesson02[] = {
    {u"自転車", u"bike", u"バイク"},
    {u"車、自動車", u"car", u"カー"},
    {u"犬", u"dog", u"ドッグ"},
    {u"食べ物", u"food", u"フード"},
    {u"ギター", u"guitar", u"ギター"},
    {u"家", u"house", u"ハウス"},
    {u"壁、へい", u"wall", u"ウォール"},
    {u"窓", u"window", u"ウィンドウ"},
    {u"鳥", u"bird", u"バード"},
    {u"飛行機", u"plane", u"プレイン"},
    {u"木", u"tree", u"トゥリー"},
    {u"あなたの、あなたたちの", u"your", u"ユア"},
    {u"名前", u"name", u"ネイム"},
    {u"はい", u"yes", u"イエス"},
    {u"私の", u"my", u"マイ"},
    {u"いいえ", u"no", u"ノウ"},
};

// Lesson1
constexpr WordEntry lesson03[] = {
    {u"レッスン、課", u"lesson", u"レッスン"},
    {u"1", u"one", u"ワン"},
    {u"です(主語がthisなどのとき)", u"is", u"イズ"},
    {u"こんにちは", u"hello", u"ヘロウ"},
    {u"これ、この", u"this", u"ディス"},
    {u"姉、妹", u"sister", u"シスター"},
    {u"こんにちは、やあ", u"hi", u"ハイ"},
    {u"部屋", u"room", u"ルーム"},
    {u"それは、それを", u"it", u"イット"},
    {u"すてきな、よい", u"nice", u"ナイス"},
    {u"あれ、あの、それ", u"that", u"ザット"},
    {u"コンピューター", u"computer", u"コンピューター"},
    {u"～でない", u"not", u"ノット"},
    {u"兄、弟", u"brother", u"ブラザー"},
};

// Lesson2
constexpr WordEntry lesson04[] = {
    {u"2", u"two", u"トゥー"},
    {u"何、何の", u"what", u"ワット"},
    {u"ひとつの、ある", u"a", u"ア"},
    {u"顔", u"face", u"フェイス"},
    {u"～もまた", u"too", u"トゥー"},
    {u"本当に", u"really", u"リアリ"},
    {u"大きい", u"big", u"ビッグ"},
    {u"(ふちのある)ぼうし", u"hat", u"ハット"},
    {u"ひとつの(次の語頭が母音のとき)", u"an", u"アン"},
    {u"おばけ、幽霊", u"ghost", u"ゴウスト"},
    {u"象(ゾウ)", u"elephant", u"エレファント"},
    {u"絵、写真", u"picture", u"ピクチャー"},
    {u"手紙、文字", u"letter", u"レター"},
    {u"とても", u"very", u"ヴェリ"},
    {u"古い、年とった", u"old", u"オウルド"},
    {u"～さん(女性に)", u"Ms", u"ミズ"},
};

// Lesson3
constexpr WordEntry lesson05[] = {
    {u"3", u"three", u"スリー"},
    {u"あなたは、あなたたちは", u"you", u"ユー"},
    {u"です(主語がyouなどのとき)", u"are", u"アー"},
    {u"よい、上手な", u"good", u"グッド"},
    {u"歌手", u"singer", u"シンガー"},
    {u"私は", u"I", u"アイ"},
    {u"です(主語が I のとき)", u"am", u"アム"},
    {u"～から", u"from", u"フロム"},
    {u"ケニア", u"Kenya", u"ケニア"},
    {u"生徒、学生", u"student", u"ステューデント"},
    {u"～の中に、～で", u"in", u"イン"},
    {u"町", u"town", u"タウン"},
    {u"年下の、下の", u"junior", u"ジーュニァ"},
    {u"高い", u"high", u"ハイ"},
    {u"学校", u"school", u"スクール"},
    {u"おお、ああ", u"oh", u"オウ"},
    {u"サッカー", u"soccer", u"サッカー"},
    {u"愛好者", u"fan", u"ファン"},
    {u"テニス", u"tennis", u"テニス"},
    {u"日本", u"Japan", u"ジャパン"},
    {u"野球", u"baseball", u"ベイスボール"},
    {u"バスケットボール", u"basketball", u"バスケットボール"},
    {u"中国", u"China", u"チャイナ"},
    {u"アメリカ合衆国", u"USA", u"ユーエスエイ"},
};

// Rhythm Corner1 (1)
constexpr WordEntry lesson06[] = {
    {u"数、番号", u"number", u"ナンバー"},
    {u"少女、女の子", u"girl", u"ガール"},
    {u"少年、男の子", u"boy", u"ボイ"},
    {u"4", u"four", u"フォー"},
    {u"5", u"five", u"ファイヴ"},
    {u"6", u"six", u"シックス"},
    {u"7", u"seven", u"セヴン"},
    {u"8", u"eight", u"エイト"},
    {u"9", u"nine", u"ナイン"},
    {u"10", u"ten", u"テン"},
    {u"11", u"eleven", u"イレヴン"},
    {u"12", u"twelve", u"トゥエルヴ"},
    {u"13", u"thirteen", u"サーティーン"},
    {u"14", u"fourteen", u"フォーティーン"},
};

// Rhythm Corner1 (2)
constexpr WordEntry lesson07[] = {
    {u"15", u"fifteen", u"フィフティーン"},
    {u"16", u"sixteen", u"シックスティーン"},
    {u"17", u"seventeen", u"セヴンティーン"},
    {u"18", u"eighteen", u"エイティーン"},
    {u"19", u"nineteen", u"ナインティーン"},
    {u"20", u"twenty", u"トゥエンティ"},
    {u"30", u"thirty", u"サーティ"},
    {u"40", u"forty", u"フォーティ"},
    {u"50", u"fifty", u"フィフティ"},
    {u"60", u"sixty", u"シックスティ"},
    {u"70", u"seventy", u"セヴンティ"},
    {u"80", u"eighty", u"エイティ"},
    {u"90", u"ninety", u"ナインティ"},
    {u"100", u"hundred", u"ハンドレッド"},
};

// Let's Talk2
constexpr WordEntry lesson08[] = {
    {u"かわいい、きれいな", u"pretty", u"プリティ"},
    {u"日本人、日本語", u"Japanese", u"ジャパニーズ"},
    {u"人形", u"doll", u"ドール"},
    {u"たくさんの(量)、たいへん", u"much", u"マッチ"},
    {u"鉛筆", u"pencil", u"ペンシル"},
};

// Lesson4
constexpr WordEntry lesson09[] = {
    {u"チャンピオン", u"champion", u"チャンピオン"},
    {u"持っている、飼っている", u"have", u"ハヴ"},
    {u"おもちゃ", u"toy", u"トイ"},
    {u"その", u"the", u"ザ"},
    {u"～が好きである", u"like", u"ライク"},
    {u"(否定文・疑問文を作る)", u"do", u"ドゥー"},
    {u"遊ぶ、(競技を)する、演奏する", u"play", u"プレイ"},
    {u"すべての、毎～", u"every", u"エヴリ"},
    {u"日、1日", u"day", u"デイ"},
    {u"知っている", u"know", u"ノウ"},
    {u"見る、見える", u"look", u"ルック"},
    {u"よく、上手に", u"well", u"ウェル"},
    {u"手", u"hand", u"ハンド"},
    {u"いくつかの(肯定文のとき)", u"some", u"サム"},
    {u"～といっしょに、～で", u"with", u"ウィズ"},
    {u"友だち", u"friend", u"フレンド"},
    {u"～で、～に、～を", u"at", u"アット"},
    {u"家庭、家", u"home", u"ホウム"},
    {u"ビー玉", u"marble", u"マーブル"},
};

// Rhythm Corner2
constexpr WordEntry lesson10[] = {
    {u"家族", u"family", u"ファミリ"},
    {u"母、お母さん", u"mother", u"マザー"},
    {u"父、お父さん", u"father", u"ファーザー"},
    {u"祖母、おばあさん", u"grandmother", u"グランドマザー"},
    {u"祖父、おじいさん", u"grandfather", u"グランドファーザー"},
    {u"娘", u"daughter", u"ドーター"},
    {u"息子", u"son", u"サン"},
    {u"おば", u"aunt", u"アント"},
    {u"おじ", u"uncle", u"アンクル"},
};

// Let's Write1
constexpr WordEntry lesson11[] = {
    {u"～さん(男性に)", u"Mr", u"ミスタ"},
    {u"行く", u"go", u"ゴウ"},
    {u"～へ", u"to", u"トゥ"},
    {u"公園", u"park", u"パーク"},
    {u"土曜日", u"Saturday", u"サタデイ"},
    {u"そこに、そこで", u"there", u"ゼア"},
    {u"おもしろいこと、人", u"fun", u"ファン"},
};

// Let's Talk3
constexpr WordEntry lesson12[] = {
    {u"どこに、どこで", u"where", u"ウェア"},
    {u"許すこと、何ですって?", u"pardon", u"パードン"},
    {u"次の、となりの", u"next", u"ネクスト"},
    {u"図書館", u"library", u"ライブラリ"},
    {u"ありがとう", u"thanks", u"サンクス"},
};

// Let's Read1
constexpr WordEntry lesson13[] = {
    {u"私たちは", u"we", u"ウィー"},
    {u"いっしょに", u"together", u"トゥゲザー"},
    {u"空", u"sky", u"スカイ"},
    {u"聞こえる、聞く", u"hear", u"ヒア"},
    {u"私を、私に", u"me", u"ミー"},
    {u"朝、午前", u"morning", u"モーニング"},
    {u"人間、人間の", u"human", u"ヒューマン"},
    {u"花", u"flower", u"フラウア"},
    {u"野原、畑", u"field", u"フィールド"},
    {u"見る、見える、わかる", u"see", u"シー"},
    {u"大洋、海", u"ocean", u"オウシャン"},
    {u"呼ぶ、電話する", u"call", u"コール"},
    {u"自然", u"nature", u"ネイチャー"},
    {u"イルカ", u"dolphin", u"ドルフィン"},
};

// Lesson5
constexpr WordEntry lesson14[] = {
    {u"～と～、そして", u"and", u"アンド"},
    {u"下へ、下に", u"down", u"ダウン"},
    {u"彼女は", u"she", u"シー"},
    {u"小さい、少しの", u"little", u"リトル"},
    {u"彼は", u"he", u"ヒー"},
    {u"～の上に、～に", u"on", u"オン"},
    {u"彼らは、彼女らは、それらは", u"they", u"ゼイ"},
    {u"だれか", u"someone", u"サムワン"},
    {u"だれ", u"who", u"フー"},
    {u"卵", u"egg", u"エッグ"},
    {u"ベルト", u"belt", u"ベルト"},
    {u"または、それとも", u"or", u"オア"},
    {u"ネクタイ", u"tie", u"タイ"},
    {u"プレゼント、贈り物", u"present", u"プレズント"},
    {u"おかしな、おもしろい", u"funny", u"ファニ"},
    {u"どのように、どれくらい", u"how", u"ハウ"},
    {u"たくさんの(数)", u"many", u"メニ"},
    {u"誕生日", u"birthday", u"バースデイ"},
    {u"年、～歳", u"year", u"イア"},
    {u"先生、教師", u"teacher", u"ティーチャー"},
};

// Rhythm Corner3
constexpr WordEntry lesson15[] = {
    {u"～の、～のうちの", u"of", u"オブ"},
    {u"週", u"week", u"ウィーク"},
    {u"月曜日", u"Monday", u"マンデイ"},
    {u"火曜日", u"Tuesday", u"テューズデイ"},
    {u"水曜日", u"Wednesday", u"ウェンズデイ"},
    {u"木曜日", u"Thursday", u"サーズデイ"},
    {u"金曜日", u"Friday", u"フライデイ"},
    {u"日曜日", u"Sunday", u"サンデイ"},
    {u"今日(は)", u"today", u"トゥデイ"},
    {u"午後", u"afternoon", u"アフタヌーン"},
    {u"夕方、晩", u"evening", u"イーヴニング"},
};

// Let's Talk4
constexpr WordEntry lesson16[] = {
    {u"太鼓、ドラム", u"drum", u"ドラム"},
    {u"道、方法", u"way", u"ウェイ"},
    {u"いつ", u"when", u"ウェン"},
    {u"練習する、練習", u"practice", u"プラクティス"},
    {u"それで、だから", u"so", u"ソウ"},
    {u"得る、手に入れる", u"get", u"ゲット"},
    {u"上へ、上に", u"up", u"アップ"},
    {u"早く、早い", u"early", u"アーリ"},
};

// Position decides the lesson number, so inserting or swapping an entry here gives other lessons
// new numbers. A span takes its length from its array, 24 words for lesson05 and 5 for lesson08,
// so adding a word to a lesson needs no count changed. A new lesson needs three things that must
// agree: its array, its entry here and builtin_lesson_count. If the count is too small the build
// fails, but if it is too large the code still compiles, and the places left over hold empty spans
// that look like lessons without words.
constexpr std::array<std::span<const WordEntry>, builtin_lesson_count> lessons = {
    lesson01, lesson02, lesson03, lesson04, lesson05, lesson06, lesson07, lesson08,
    lesson09, lesson10, lesson11, lesson12, lesson13, lesson14, lesson15, lesson16,
};

// clang-format on

}  // namespace

// The view covers the whole lesson in the order listed above. Lessons differ in length, so a
// caller must take the size from the span and not assume a fixed number of words. The entries are
// const and shared by all callers; one that wants to shuffle or edit the words has to make its own
// copy. A reading cannot identify a word: トゥー stands for both "two" and "too" within lesson 4, and
// ハイ for "hi" in lesson 3 and "high" in lesson 5.
std::span<const WordEntry> builtin_lesson_words(int lesson_no)
{
    // Both ends are valid lesson numbers. The test has to come before the subtraction below:
    // lesson 0 would become -1, which the cast turns into a huge index, and operator[] on
    // std::array is not required to check its index. The upper bound is the same constant that
    // sizes the table, so the two cannot drift apart when lessons are added.
    if (lesson_no < 1 || lesson_no > builtin_lesson_count) {
        // An unknown lesson gives a span of size 0, not an exception. A loop over it simply does
        // nothing, but front() or [0] on it is undefined, so a caller that picks a word must test
        // empty() first.
        return {};
    }
    // Lesson numbers start at 1 and the table at 0: lesson 3 reads index 2, which is lesson03 with
    // its 14 words, "lesson" first. Returning the span copies just a pointer and a length; the
    // words stay in their static array, so the result does not depend on anything local to this
    // call.
    return lessons[static_cast<std::size_t>(lesson_no - 1)];
}

}  // namespace soramina
