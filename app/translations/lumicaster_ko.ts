<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Base Unit에 연결하는 중...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>Lumicaster Button을 기다리는 중</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>%1에서 공유할 준비 완료</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>공유할 준비 완료</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>%1에서 공유 중</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>공유 중</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>연결에 실패했습니다. Lumicaster Button을 Base Unit과 다시 페어링하십시오.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Base Unit과의 연결이 끊어졌습니다. Lumicaster Button을 회의실 %1에 반납하십시오.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Base Unit과의 연결이 끊어졌습니다. Lumicaster Button을 회의실에 반납하십시오.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>Base Unit에 연결할 수 없습니다. Base Unit이 켜져 있는지 확인하십시오.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>Lumicaster Button에 연결할 수 없습니다. Button을 꽂으십시오.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>기본 캡처 모드는 더 빠르지만 일부 세부 정보가 손실될 수 있습니다.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>이 캡처 모드는 더 많은 세부 정보를 캡처하지만 성능이 낮아질 수 있습니다.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>캡처 모드를 변경할 수 없습니다</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>배터리가 부족합니다! %1% 남았습니다.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>이 응용 프로그램의 업데이트가 있습니다. 호환성 문제를 피하려면 이 &lt;a href='%1'&gt;링크&lt;/a&gt;를 통해 Lumicaster Button에서 최신 버전을 다운로드하십시오.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>공유 시작</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>공유 중지</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>나를 전체 화면으로 표시</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>공유 데스크톱</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>기본</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>확장</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>%1 정보...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>종료</translation>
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
        <translation>버전 번호</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>최신 상태</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster 클라이언트</translation>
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
        <translation>최종 사용자 사용권 계약</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;페어링 대상: %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;페어링 수행: %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>프로젝터 예열 중...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>프로젝터 전원을 끄는 중...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>모든 Button을 다른 애플리케이션에서 사용 중입니다.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>디스플레이 구성이 가득 찼습니다. 콘텐츠를 전체 화면으로 표시하려면 Lumicaster Button을 길게 누르십시오.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>업데이트가 진행 중이어서 공유할 수 없습니다.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>공유할 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>디스플레이 구성이 가득 찼습니다.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>%1을(를) 로드할 수 없습니다.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>오류</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>확장 데스크톱 기능을 사용하려면 Lumicaster Extension Pack을 설치해야 합니다.&lt;br&gt;아래 링크를 클릭하여 Extension Pack을 다운로드할 수 있습니다:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>waveInPrepareHeader 오류: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>waveInAddBuffer 오류: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>waveInStart 오류: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] Button에 연결할 수 없습니다.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>Button에 연결할 수 없습니다</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>연결 설명자가 너무 길어 보낼 수 없습니다.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>디스플레이 구성이 가득 찼습니다. 콘텐츠를 전체 화면으로 표시하려면 Lumicaster Button을 길게 누르십시오.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>공유할 수 없습니다.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>업데이트가 진행 중이어서 공유할 수 없습니다.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Base Unit에서 디스플레이를 감지할 수 없어 공유할 수 없습니다.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>모델 번호 %1의 Button이 연결되었지만 이 Button은 중재 기능을 지원하지 않습니다. 중재 세션 중에 공유하려면 모델 번호 %2의 Button을 페어링하고 연결하십시오</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>로깅이 활성화되었습니다(수준: %1). 로그 파일은 %2에 저장됩니다.</translation>
    </message>
</context>
</TS>
