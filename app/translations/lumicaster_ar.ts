<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>جارٍ الاتصال بـ Base Unit...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>في انتظار Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>جاهز للمشاركة على %1</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>جاهز للمشاركة</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>تتم المشاركة على %1</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>تتم المشاركة</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>فشل الاتصال. يرجى إقران Lumicaster Button مع Base Unit مرة أخرى.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>انقطع الاتصال بـ Base Unit، يرجى إعادة Lumicaster Button إلى غرفة الاجتماعات %1.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>انقطع الاتصال بـ Base Unit، يرجى إعادة Lumicaster Button إلى غرفة الاجتماعات.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>تعذر الاتصال بـ Base Unit. يرجى التحقق من تشغيل Base Unit.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>تعذر الاتصال بـ Lumicaster Button. يرجى توصيل Button.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>قد يكون وضع الالتقاط الافتراضي أسرع لكنه قد يفقد بعض التفاصيل.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>قد يلتقط وضع الالتقاط هذا تفاصيل أكثر لكن بأداء أقل.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>تعذر تغيير وضع الالتقاط</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>البطارية منخفضة! تبقى %1%.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>يتوفر تحديث لهذا التطبيق. لتجنب مشكلات التوافق، يرجى تنزيل أحدث إصدار من Lumicaster Button عبر هذا &lt;a href='%1'&gt;الرابط&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>موافق</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>بدء المشاركة</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>إيقاف المشاركة</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>اعرضني بملء الشاشة</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>سطح المكتب المشترك</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>أساسي</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>ممتد</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>حول %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Primary</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="vanished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version number</source>
        <translation>رقم الإصدار</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>محدَّث</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>عميل Lumicaster</translation>
    </message>
    <message>
        <source>Lumicaster Button</source>
        <translation>Lumicaster Button</translation>
    </message>
    <message>
        <source>Lumicaster Base Unit</source>
        <translation>Lumicaster Base Unit</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>اتفاقية ترخيص المستخدم النهائي</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;مقترن بـ %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;تم الإقران بواسطة %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>جارٍ تسخين جهاز العرض ...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>جارٍ إيقاف تشغيل جهاز العرض ...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>جميع أجهزة Button قيد الاستخدام من قِبل تطبيق آخر.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>تخطيط الشاشة ممتلئ. انقر مع الاستمرار على Lumicaster Button لعرض المحتوى بملء الشاشة.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>تتعذر المشاركة لأن التحديث قيد التقدم.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>تتعذر المشاركة.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>تخطيط الشاشة ممتلئ.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>تعذر تحميل %1.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>خطأ</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>لاستخدام ميزة سطح المكتب الممتد، يجب تثبيت Lumicaster Extension Pack.&lt;br&gt;يمكنك تنزيل Extension Pack بالنقر على الرابط أدناه:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>خطأ في waveInPrepareHeader: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>خطأ في waveInAddBuffer: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>خطأ في waveInStart: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] تعذر الاتصال بـ Button.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>تعذر الاتصال بـ Button</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>واصف الاتصال أطول من أن يُرسَل.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>تخطيط الشاشة ممتلئ. انقر مع الاستمرار على Lumicaster Button لعرض المحتوى بملء الشاشة.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>تتعذر المشاركة.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>تتعذر المشاركة لأن التحديث قيد التقدم.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>تتعذر المشاركة لأن Base Unit لا تكتشف أي شاشة.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>تم توصيل Button برقم الطراز %1 لا يدعم الإشراف. يرجى إقران Button برقم الطراز %2 وتوصيله للمشاركة أثناء جلسة خاضعة للإشراف</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>التسجيل مُمكَّن (المستوى: %1). يُحفَظ ملف السجل في %2.</translation>
    </message>
</context>
</TS>
